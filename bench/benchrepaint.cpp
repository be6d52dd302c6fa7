#include "benchrepaint.h"

#include "benchpages.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <limits>

namespace {

// The main window's middle size: h = 24, s = h / 4, l = h / 8.
const int CharHeight = 24;
const int CharSpacing = CharHeight / 4;
const int LineSpacing = CharHeight / 8;
const int Pitch = CharHeight + LineSpacing;
const QSize FullView(480, 600);

// The longest page of the benchmark sequence whose lines, one more included, fit the view:
// a glyph committed at its end never makes it need a scroll bar.
TavroDocument *pageFillingView()
{
    static TavroDocument page;
    static bool made = false;
    if (!made) {
        const int lines = FullView.height() / Pitch - 1;
        int glyphs = 1;
        while (benchPageOfGlyphs(glyphs + 1).lineCount(FullView.width(), CharHeight, CharSpacing)
               <= lines) {
            ++glyphs;
        }
        page = benchPageOfGlyphs(glyphs);
        made = true;
    }
    return &page;
}

// A shown page view with the cursor before the end marker and the end of the page in view.
class WritingView
{
public:
    WritingView(TavroDocument *document, const QSize &size)
        : m_widget(nullptr, "page", document, false)
    {
        m_widget.setDimensions(CharHeight, CharSpacing, LineSpacing);
        m_widget.resize(size);
        m_widget.show();
        m_ready = QTest::qWaitForWindowExposed(&m_widget);
        m_widget.setCursorAt(size.width(), std::numeric_limits<int>::max());
        m_ready = m_ready && m_widget.cursorIndex() == document->count() - 1;
        QCoreApplication::processEvents();
    }

    ~WritingView() { m_widget.hide(); }

    bool isReady(benchmark::State &state, bool withBar) const
    {
        if (!m_ready || m_widget.scrollBar()->isVisible() != withBar) {
            state.SkipWithError(m_ready ? "the scroll bar is not as the benchmark needs it"
                                        : "the page view was never shown");
            return false;
        }
        return true;
    }

    // A zig-zag of 15 pen positions in the middle of the view, every one a turn, its ink
    // shown: a glyph waiting for its timer.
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

    TavroWidget &widget() { return m_widget; }

private:
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(m_widget.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&m_widget, &event);
    }

    TavroWidget m_widget;
    bool m_ready = false;
};

void commitAtEnd(benchmark::State &state, TavroDocument *document, const QSize &size, bool withBar)
{
    WritingView view(document, size);
    if (!view.isReady(state, withBar)) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        view.writeStroke();
        state.ResumeTiming();
        // What the commit timer runs.
        view.widget().commitPendingGlyph();
        state.PauseTiming();
        // The page keeps its length.
        view.widget().slotBS();
        state.ResumeTiming();
    }
    state.counters["lines"] = view.widget().pageLayout().lineCount();
}

// Paints nothing but its canvas.
class CanvasWidget : public QWidget
{
public:
    explicit CanvasWidget(const QSize &size)
        : m_canvas(size)
    {
        m_canvas.fill(Qt::white);
        QPainter painter(&m_canvas);
        pageFillingView()->paintPage(&painter, 0, size.width(), CharHeight, CharSpacing,
                                     LineSpacing);
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_canvas);
    }

private:
    QPixmap m_canvas;
};

} // namespace

void commitOnFullView(benchmark::State &state)
{
    commitAtEnd(state, pageFillingView(), FullView, false);
}

void blitWholeCanvas(benchmark::State &state)
{
    CanvasWidget widget(FullView);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        state.SkipWithError("the canvas widget was never shown");
        return;
    }
    for (auto _ : state) {
        widget.repaint();
    }
}

void commitOnLongPageWithBar(benchmark::State &state)
{
    commitAtEnd(state, sharedBenchPageOfGlyphs(1000000), FullView, true);
}

void commitOnShortPageWithoutBar(benchmark::State &state)
{
    TavroDocument *page = sharedBenchPageOfGlyphs(1000);
    const int lines = page->lineCount(FullView.width(), CharHeight, CharSpacing);
    commitAtEnd(state, page, QSize(FullView.width(), (lines + 1) * Pitch), false);
}
