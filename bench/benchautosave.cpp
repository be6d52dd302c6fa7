#include "benchautosave.h"

#include "benchpages.h"
#include "pageautosaver.h"
#include "pageeditor.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The page as the main window shows it at its middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int PageHeight = 640;
const int CharHeight = 24;
const int PageCharacters = 10000;
const int LongPageGlyphs = 1000000;

// Saves start at the first turn of the event loop after a change, and again as soon as
// the last one is done: the worker is writing the page nearly all the time.
const PageAutosaver::Timing Continuous { 0, 0, 0 };

enum class Saving { None, AsTheProgram, Continuously };

// A shown page widget on a page of 10,000 characters, the cursor before the end marker,
// with or without an autosaver that writes the page into a temporary home folder.
class WritingSurface
{
public:
    explicit WritingSurface(Saving saving)
        : WritingSurface(saving, benchPageOfCharacters(PageCharacters))
    {
    }

    // On a copy of `page`, which shares its characters until the first edit.
    WritingSurface(Saving saving, const TavroDocument &page)
        : m_document(page)
        , m_widget(nullptr, "page", &m_document, false)
        , m_store(m_home.path())
    {
        m_widget.setDimensions(CharHeight, CharHeight / 4, CharHeight / 8);
        m_widget.resize(PageWidth, PageHeight);
        m_widget.show();
        m_ready = m_home.isValid() && QTest::qWaitForWindowExposed(&m_widget);
        m_widget.setCursorAt(PageWidth, 1 << 30);
        m_ready = m_ready && m_widget.cursorIndex() == m_document.count() - 1;
        if (saving != Saving::None) {
            m_autosaver = std::make_unique<PageAutosaver>(
                m_store, &m_document,
                saving == Saving::Continuously ? Continuous : PageAutosaver::Timing());
            m_autosaver->pageLoaded(0);
            QObject::connect(m_widget.editor(), &PageEditor::contentChanged, m_autosaver.get(),
                             &PageAutosaver::pageChanged);
        }
    }

    ~WritingSurface()
    {
        if (m_autosaver) {
            m_autosaver->waitForSaves();
        }
    }

    bool isReady() const { return m_ready; }
    TavroWidget &widget() { return m_widget; }
    // Saves that have ended so far.
    int saves() const { return m_autosaver ? m_autosaver->finishedSaves() : 0; }

    // Waits until the save in flight has let go of the document's list of characters,
    // which it does after its first fraction of a millisecond.
    void waitUntilListIsOwn()
    {
        while (!m_document.characters().isDetached()) {
            QThread::yieldCurrentThread();
        }
    }

    void waitForSaves()
    {
        if (m_autosaver) {
            m_autosaver->waitForSaves();
        }
    }

    // Keeps a save running: when the last one is done, the page counts as changed again.
    void keepSaving()
    {
        if (m_autosaver && m_autosaver->isSaved()) {
            m_autosaver->pageChanged();
        }
    }

    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(m_widget.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&m_widget, &event);
    }

    // A zig-zag of 15 pen positions, every one a turn: a glyph waiting for its timer.
    void writeStroke()
    {
        QPoint pen(100, 100);
        send(QEvent::MouseButtonPress, pen, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i < 14; ++i) {
            pen += QPoint(i % 2 == 0 ? 9 : -5, i % 3 == 0 ? 7 : -4);
            send(QEvent::MouseMove, pen, Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, pen, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }

private:
    QTemporaryDir m_home;
    TavroDocument m_document;
    TavroWidget m_widget;
    PageStore m_store;
    std::unique_ptr<PageAutosaver> m_autosaver;
    bool m_ready = false;
};

void penMove(benchmark::State &state, Saving saving)
{
    WritingSurface surface(saving);
    if (!surface.isReady()) {
        state.SkipWithError("the page widget was never shown");
        return;
    }
    surface.send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    QPoint pen(100, 100);
    for (auto _ : state) {
        // A test of one flag unless the last save is done; timed on both sides, since
        // pausing the clock would cost more than a pen move.
        surface.keepSaving();
        // One pen move along a zig-zag, and the paint it asks for; the event loop's turn
        // also starts the next save when one is due.
        ++step;
        pen = QPoint(100 + step % 240, 100 + (step / 240) % 2 * 3 + step % 7);
        surface.send(QEvent::MouseMove, pen, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    surface.send(QEvent::MouseButtonRelease, pen, Qt::LeftButton, Qt::NoButton);
    state.counters["saves"] = surface.saves();
}

void glyphCommit(benchmark::State &state, Saving saving, bool inCopyPhase)
{
    WritingSurface surface(saving);
    if (!surface.isReady()) {
        state.SkipWithError("the page widget was never shown");
        return;
    }
    TavroWidget &widget = surface.widget();
    for (auto _ : state) {
        state.PauseTiming();
        // The event loop's turns here start the save of the last change.
        surface.writeStroke();
        surface.keepSaving();
        QCoreApplication::processEvents();
        if (saving == Saving::Continuously && !inCopyPhase) {
            surface.waitUntilListIsOwn();
        }
        state.ResumeTiming();
        // What the commit timer runs: the glyph into the page, and the repaint.
        widget.commitPendingGlyph();
        state.PauseTiming();
        // Takes the glyph out again, so the page stays at its size.
        widget.editor()->backspace(widget.cursorIndex());
        state.ResumeTiming();
    }
    state.counters["saves"] = surface.saves();
}

// Made once per run: a page of a million glyphs takes seconds to make.
const TavroDocument &longPage()
{
    static const TavroDocument page = benchPageOfGlyphs(LongPageGlyphs);
    return page;
}

// Shorter than the commit timer's 500 ms, and long enough that the caches are as cold as
// after a writer's pause.
const unsigned long PauseBeforeCommitMs = 100;

// A glyph committed on the long page right as a save of it starts: the save has just taken
// its snapshot of the page, and the commit is the first edit after it.
void longPageCommit(benchmark::State &state, Saving saving)
{
    WritingSurface surface(saving, longPage());
    if (!surface.isReady()) {
        state.SkipWithError("the page widget was never shown");
        return;
    }
    TavroWidget &widget = surface.widget();
    // A first commit grows the view's caches once, on either side: not part of what a commit
    // costs as a save starts.
    surface.writeStroke();
    widget.commitPendingGlyph();
    widget.editor()->backspace(widget.cursorIndex());
    surface.waitForSaves();
    for (auto _ : state) {
        state.PauseTiming();
        surface.writeStroke();
        // The last save done, the next one starts at this turn of the event loop.
        surface.waitForSaves();
        // A glyph is committed a pause after the pen is lifted (the commit timer's), so the
        // window's thread has been idle before it on either side; without this pause only
        // the side that waited for a save would commit from cold caches.
        QThread::msleep(PauseBeforeCommitMs);
        surface.keepSaving();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        widget.commitPendingGlyph();
        state.PauseTiming();
        widget.editor()->backspace(widget.cursorIndex());
        state.ResumeTiming();
    }
    surface.waitForSaves();
    state.counters["saves"] = surface.saves();
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            const qint64 kilobytes
                = line.mid(prefix.size()).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

std::optional<qint64> longPagePeakInChild(bool saving)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--autosave-memory"),
                  saving ? QStringLiteral("saving") : QStringLiteral("none") });
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 peak = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(peak) : std::nullopt;
}

} // namespace

int measureLongPageSaveMemory(const char *saving)
{
    const bool withSave = qstrcmp(saving, "saving") == 0;
    // The page made and shown first; the peak starts afresh from there.
    WritingSurface surface(withSave ? Saving::Continuously : Saving::None, longPage());
    if (!surface.isReady()) {
        return 1;
    }
    TavroWidget &widget = surface.widget();
    surface.writeStroke();
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
        clearRefs.close();
    }
    surface.keepSaving();
    QCoreApplication::processEvents();
    widget.commitPendingGlyph();
    surface.waitForSaves();
    const qint64 peak = statusBytes("VmHWM");
    std::printf("%lld\n", qlonglong(peak));
    return peak < 0 ? 1 : 0;
}

std::optional<double> longPageSaveMemoryRatio()
{
    const std::optional<qint64> with = longPagePeakInChild(true);
    const std::optional<qint64> without = longPagePeakInChild(false);
    if (!with || !without || *without <= 0) {
        return std::nullopt;
    }
    std::printf("Autosave memory: peak %.1f MiB with a save of the 1,000,000-glyph page, "
                "%.1f MiB without\n",
                *with / 1048576.0, *without / 1048576.0);
    return double(*with) / double(*without);
}

void longPageCommitAsSaveStarts(benchmark::State &state)
{
    longPageCommit(state, Saving::Continuously);
}

void longPageCommitWithoutAutosave(benchmark::State &state)
{
    longPageCommit(state, Saving::None);
}

void penMoveWithAutosave(benchmark::State &state)
{
    penMove(state, Saving::AsTheProgram);
}

void penMoveSavingContinuously(benchmark::State &state)
{
    penMove(state, Saving::Continuously);
}

void penMoveWithoutAutosave(benchmark::State &state)
{
    penMove(state, Saving::None);
}

void glyphCommitWithAutosave(benchmark::State &state)
{
    glyphCommit(state, Saving::AsTheProgram, false);
}

void glyphCommitSavingContinuously(benchmark::State &state)
{
    glyphCommit(state, Saving::Continuously, false);
}

void glyphCommitInCopyPhase(benchmark::State &state)
{
    glyphCommit(state, Saving::Continuously, true);
}

void glyphCommitWithoutAutosave(benchmark::State &state)
{
    glyphCommit(state, Saving::None, false);
}
