#include "benchedit.h"

#include "benchpages.h"
#include "pageeditor.h"
#include "tavrochar.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QCoreApplication>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <memory>

namespace {

// The page as the main window shows it at its middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int PageHeight = 640;
const int CharHeight = 24;

const int CommitPage = 10000;
const int HistoryPage = 100000;
const int HistoryEdits = 1000;

// A shown page widget on a page of 10,000 characters with its cursor before the end marker,
// where writing goes on.
class CommitSurface
{
public:
    CommitSurface()
        : m_document(benchPageOfCharacters(CommitPage))
        , m_widget(nullptr, "page", &m_document, false)
    {
        m_widget.setDimensions(CharHeight, CharHeight / 4, CharHeight / 8);
        m_widget.resize(PageWidth, PageHeight);
        m_widget.show();
        m_ready = QTest::qWaitForWindowExposed(&m_widget);
        m_widget.setCursorAt(PageWidth, PageHeight * 1000);
        m_ready = m_ready && m_widget.cursorIndex() == m_document.count() - 1;
    }

    bool isReady() const { return m_ready; }
    TavroDocument &document() { return m_document; }
    TavroWidget &widget() { return m_widget; }

private:
    TavroDocument m_document;
    TavroWidget m_widget;
    bool m_ready = false;
};

#ifdef __GLIBC__
// Bytes the heap has handed out and not taken back, the large mapped blocks included.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}
#endif

// A glyph of 15 points in arrays of its own, as a stroke on the surface gives it.
TavroChar freshGlyph(int seed)
{
    QPolygon points;
    QBitArray connections(15, true);
    connections.clearBit(0);
    for (int i = 0; i < 15; ++i) {
        points << QPoint(10 + (seed + i * 7) % 80, 10 + (seed * 3 + i * 11) % 90);
    }
    TavroChar glyph(CharHeight * 4);
    glyph.setStroke(points, connections);
    return glyph;
}

// 1,000 edits in groups of ten, each group at another place of the page: four glyphs, a
// space, a line break, two backspaces and a delete-line, which takes the rest of the line
// before the cursor out of the page, then a glyph on the line so shortened.
void editPage(PageEditor &editor, const TavroDocument &document)
{
    int cursor = 0;
    QObject::connect(&editor, &PageEditor::cursorPlaced, &editor,
                     [&cursor](int placed) { cursor = placed; });
    for (int group = 0; group < HistoryEdits / 10; ++group) {
        cursor = int((qint64(group) * 7919 * 61) % (document.count() - 1));
        editor.insertGlyph(cursor, freshGlyph(group * 4));
        editor.insertGlyph(cursor, freshGlyph(group * 4 + 1));
        editor.insertSpace(cursor);
        editor.backspace(cursor);
        editor.insertGlyph(cursor, freshGlyph(group * 4 + 2));
        editor.backspace(cursor);
        editor.deleteLine(cursor);
        editor.insertLineBreak(cursor);
        editor.insertGlyph(cursor, freshGlyph(group * 4 + 3));
        editor.insertSpace(cursor);
    }
}

// The body of the surface's commit (TavroWidget::insertGlyph()): a glyph on the stroke's
// arrays put at the cursor, and the page repainted at once. Both sides run this very code
// and differ only in whether the glyph goes in through the page's history.
void glyphCommit(benchmark::State &state, bool withHistory)
{
    CommitSurface surface;
    if (!surface.isReady()) {
        state.SkipWithError("the page widget was never shown");
        return;
    }
    TavroDocument &document = surface.document();
    TavroWidget &widget = surface.widget();
    PageEditor &editor = *widget.editor();
    const TavroChar stroke = freshGlyph(0);
    const int cursor = widget.cursorIndex();
    for (auto _ : state) {
        TavroChar glyph(widget.height() / 3);
        glyph.setStroke(stroke.points(), stroke.connections());
        if (withHistory) {
            editor.insertGlyph(cursor, glyph);
        } else {
            document.insertAt(cursor, glyph);
        }
        widget.repaint();
        state.PauseTiming();
        // Takes the glyph out again, so the page stays at its size; with the history as a
        // step of its own, so the history grows as it does while writing.
        if (withHistory) {
            editor.backspace(cursor + 1);
        } else {
            document.removeAt(cursor);
        }
        state.ResumeTiming();
    }
    state.counters["steps"] = double(editor.history()->count());
}

} // namespace

void glyphCommitWithHistory(benchmark::State &state)
{
    glyphCommit(state, true);
}

void glyphCommitWithoutHistory(benchmark::State &state)
{
    glyphCommit(state, false);
}

std::optional<double> historyMemoryRatio()
{
#ifdef __GLIBC__
    const qint64 empty = heapInUse();
    TavroDocument document = benchPageOfGlyphs(HistoryPage);
    const qint64 page = heapInUse() - empty;

    auto editor = std::make_unique<PageEditor>(&document);
    editPage(*editor, document);
    const qint64 withHistory = heapInUse();
    const int steps = editor->history()->count();
    // What goes with the history is what it held alone; the page keeps the rest.
    editor.reset();
    const qint64 history = withHistory - heapInUse();
    std::printf("History: %.1f KiB for %d steps on a page of %.1f MiB (%d characters)\n",
                history / 1024.0, steps, page / 1048576.0, document.count());
    if (page <= 0 || history < 0) {
        return std::nullopt;
    }
    return double(history) / double(page);
#else
    return std::nullopt;
#endif
}
