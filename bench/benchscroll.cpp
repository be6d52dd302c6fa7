/*
 * Drives a real page widget through synthetic mouse events and direct calls, timing one kind of
 * step in each benchmark. Each function builds a ShownPage, gives up if the widget is not ready,
 * and then loops. A glyph is made by writing a stroke and then committing it, in that order. The
 * two edit benchmarks pair each commit with a backspace, one of the two outside the timing, so the
 * page stays as long as it began. The last function weighs the layout's memory instead of timing
 * anything.
 */
#include "benchscroll.h"

#include "benchpages.h"
#include "pagelayout.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdio>
#include <limits>

namespace {

// The page as the main window shows it at its middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int PageHeight = 640;
const int CharHeight = 24;

// A shown page widget whose cursor stands before the end marker, the end of the page in view.
class ShownPage
{
public:
    explicit ShownPage(int glyphs)
        : m_document(sharedBenchPageOfGlyphs(glyphs))
        , m_widget(nullptr, "page", m_document, false)
    {
        m_widget.setDimensions(CharHeight, CharHeight / 4, CharHeight / 8);
        m_widget.resize(PageWidth, PageHeight);
        m_widget.show();
        m_ready = QTest::qWaitForWindowExposed(&m_widget);
        // A point past the right edge and below any line puts the cursor at the very end; the next
        // line checks that it got there.
        m_widget.setCursorAt(PageWidth, std::numeric_limits<int>::max());
        m_ready = m_ready && m_widget.cursorIndex() == m_document->count() - 1;
    }

    ~ShownPage() { m_widget.hide(); }

    // On failure this marks the benchmark as skipped, and the caller must then return before its
    // loop.
    bool isReady(benchmark::State &state) const
    {
        if (!m_ready) {
            state.SkipWithError("the page widget was never shown");
        }
        return m_ready;
    }
    TavroWidget &widget() { return m_widget; }

    // A zig-zag of 15 pen positions, every one a turn: a glyph waiting for its timer.
    void writeStroke()
    {
        QPoint pen(100, 100);
        send(QEvent::MouseButtonPress, pen, Qt::LeftButton, Qt::LeftButton);
        // The steps alternate in x and turn down at every third: from (100, 100) to (95, 96),
        // (104, 92), (99, 99).
        for (int i = 1; i < 14; ++i) {
            pen += QPoint(i % 2 == 0 ? 9 : -5, i % 3 == 0 ? 7 : -4);
            send(QEvent::MouseMove, pen, Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, pen, Qt::LeftButton, Qt::NoButton);
        // Queued work, paints included, is handled here, so it stays out of the callers' timed
        // stretches.
        QCoreApplication::processEvents();
    }

    void tap(const QPoint &at)
    {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

private:
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // sendEvent() runs the handler before it returns and takes no ownership, so the event can
        // live on the stack.
        QMouseEvent event(type, QPointF(at), QPointF(m_widget.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&m_widget, &event);
    }

    // Must stay declared before m_widget, whose constructor is given this pointer.
    TavroDocument *m_document;
    TavroWidget m_widget;
    bool m_ready = false;
};

} // namespace

void glyphCommitAtEnd(benchmark::State &state, int glyphs)
{
    ShownPage page(glyphs);
    if (!page.isReady(state)) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        page.writeStroke();
        state.ResumeTiming();
        // What the commit timer runs.
        page.widget().commitPendingGlyph();
        state.PauseTiming();
        // The page keeps its length.
        page.widget().slotBS();
        state.ResumeTiming();
    }
}

void backspaceAtEnd(benchmark::State &state, int glyphs)
{
    ShownPage page(glyphs);
    if (!page.isReady(state)) {
        return;
    }
    for (auto _ : state) {
        // The first pass removes a glyph of the page itself, later ones the glyph written by the
        // pass before.
        page.widget().slotBS();
        state.PauseTiming();
        page.writeStroke();
        page.widget().commitPendingGlyph();
        state.ResumeTiming();
    }
}

void tapAtEnd(benchmark::State &state, int glyphs)
{
    ShownPage page(glyphs);
    if (!page.isReady(state)) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Set anew before each tap, so that none depends on the mode the last one left.
        page.widget().setPointSelection(true);
        state.ResumeTiming();
        page.tap(QPoint(PageWidth / 3, PageHeight / 2));
    }
}

void scrollByPage(benchmark::State &state, int glyphs)
{
    ShownPage page(glyphs);
    if (!page.isReady(state)) {
        return;
    }
    TavroWidget &widget = page.widget();
    // Half the height of all lines, at 24 + 3 = 27 pixels a line: 1,000 lines give 13,500.
    const int middle = widget.pageLayout().lineCount() * (CharHeight + CharHeight / 8) / 2;
    widget.setScrollOffset(middle);
    int step = 0;
    for (auto _ : state) {
        // The offset alternates between middle + 640 and middle, so every call really moves the
        // view.
        widget.setScrollOffset(middle + (++step % 2) * PageHeight);
    }
}

void repaintView(benchmark::State &state, int glyphs)
{
    ShownPage page(glyphs);
    if (!page.isReady(state)) {
        return;
    }
    for (auto _ : state) {
        page.widget().repaint();
    }
}

std::optional<double> flowCacheBytesPerCharacter()
{
    const int glyphs = 1000000;
    ShownPage page(glyphs);
    if (!page.widget().isVisible()) {
        return std::nullopt;
    }
    // A few edits at the end, as writing makes them: the caches grow as vectors do.
    for (int i = 0; i < 3; ++i) {
        page.writeStroke();
        page.widget().commitPendingGlyph();
        page.widget().slotBS();
    }
    // Counts every character, the end marker too, so it is not exactly the number of glyphs.
    const int count = sharedBenchPageOfGlyphs(glyphs)->count();
    const qint64 bytes = page.widget().pageLayout().memoryBytes();
    std::printf("Flow caches: %.1f MiB for %d characters (%d lines) of the 1,000,000-glyph page\n",
                bytes / 1048576.0, count, page.widget().pageLayout().lineCount());
    return double(bytes) / count;
}
