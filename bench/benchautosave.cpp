#include "benchautosave.h"

#include "benchpages.h"
#include "pageautosaver.h"
#include "pageeditor.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The page as the main window shows it at its middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int PageHeight = 640;
const int CharHeight = 24;
const int PageCharacters = 10000;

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
        : m_document(benchPageOfCharacters(PageCharacters))
        , m_widget(nullptr, "page", &m_document, false)
        , m_store(m_home.path())
    {
        m_widget.setDimensions(CharHeight, CharHeight / 4, CharHeight / 8);
        m_widget.resize(PageWidth, PageHeight);
        m_widget.show();
        m_ready = m_home.isValid() && QTest::qWaitForWindowExposed(&m_widget);
        m_widget.setCursorAt(PageWidth, PageHeight * 1000);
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

} // namespace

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
