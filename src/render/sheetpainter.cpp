/*
 * Draws laid-out pages by flowing each page's characters once and sending the strokes, marks and
 * ruled lines to the canvas in line order. A per-page walker keeps the current sheet, ends it and
 * begins the next as the lines pass its end, and turns page rows into sheet rows. The walk only
 * goes forward, so whatever belongs to a line has to be drawn before a later line is asked for.
 */
#include "sheetpainter.h"

#include "glyphtraces.h"
#include "lineflow.h"
#include "paperlayout.h"
#include "pixelmath.h"
#include "sheetcanvas.h"
#include "tavrodocument.h"

#include <limits>

namespace {

const QRgb PictureRuledLineColour = qRgb(192, 192, 192);
const QRgb PaperRuledLineColour = qRgb(216, 216, 216);
const QRgb CursorColour = qRgb(255, 0, 0);
const QRgb InkColour = qRgb(0, 0, 0);

// The walk of one page over its sheets: whatever belongs to a line is drawn on the sheet
// that holds the line, in the coordinates of that sheet's text area.
class PageOnSheets
{
public:
    PageOnSheets(const SheetLayout &layout, int firstSheet, SheetCanvas &canvas)
        : m_layout(layout)
        , m_geometry(layout.geometry(layout.sheets().at(firstSheet).page))
        , m_canvas(canvas)
        , m_sheet(firstSheet)
    {
        m_ok = begin();
    }

    bool ok() const { return m_ok; }
    const PageGeometry &geometry() const { return m_geometry; }

    // Moves on to the sheet of `line`; false when the canvas failed.
    bool toLine(qint64 line)
    {
        while (m_ok && line >= sheet().firstLine + sheet().lineCount && hasNext()) {
            m_ok = m_canvas.endSheet();
            ++m_sheet;
            m_ok = m_ok && begin();
        }
        return m_ok;
    }
    // Rows of the page, moved onto the current sheet.
    int row(qint64 pageRow) const
    {
        return clampToInt(pageRow - sheet().firstLine * m_geometry.pitch);
    }
    int lastSheet() const { return m_sheet; }
    bool finish()
    {
        // No sheet reaches this line, so the walk passes through all the page's remaining sheets,
        // and those without ink are still begun and ended.
        toLine(std::numeric_limits<qint64>::max());
        return m_ok && m_canvas.endSheet();
    }

private:
    const Sheet &sheet() const { return m_layout.sheets().at(m_sheet); }
    bool hasNext() const
    {
        return m_sheet + 1 < m_layout.sheets().size()
            && m_layout.sheets().at(m_sheet + 1).page == sheet().page;
    }
    bool begin()
    {
        if (!m_canvas.beginSheet(sheet())) {
            return false;
        }
        if (m_layout.isPrint()) {
            m_canvas.footer(m_layout.footerText(sheet()), m_layout.footerPosition(sheet()),
                            FooterFontSize);
        }
        return true;
    }

    const SheetLayout &m_layout;
    const PageGeometry &m_geometry;
    SheetCanvas &m_canvas;
    int m_sheet;
    // Once false it stays false, and the canvas is asked for no further sheet.
    bool m_ok = false;
};

bool drawPage(const TavroDocument &document, const SheetLayout &layout, int firstSheet,
              SheetCanvas &canvas, int *lastSheet)
{
    PageOnSheets sheets(layout, firstSheet, canvas);
    const PageGeometry &g = sheets.geometry();
    const PaperOptions &options = layout.options();
    const bool print = layout.isPrint();
    const bool ruled = !print || options.ruledLines;
    const QRgb ruledColour = print ? PaperRuledLineColour : PictureRuledLineColour;
    const int h = g.charHeight;
    const TracePen pen = options.page.smoothInk ? TracePen { smoothInkWidth(h), true } : TracePen();

    const auto drawRuledLine = [&](qint64 line) {
        // The sheet is moved on first, because row() counts from the current one.
        if (ruled && sheets.toLine(line)) {
            const int y = sheets.row(g.baseline(line));
            canvas.line(QLine(0, y, g.width, y), ruledColour);
        }
    };

    drawRuledLine(0);
    LineFlow flow(document.characters(), g.width, h, g.spacing, options.page.wrapWholeWords);
    while (flow.next() && sheets.ok()) {
        // Ruled before the character is drawn, so that the ink lies over the line.
        if (flow.wrapped()) {
            drawRuledLine(flow.line());
        }
        const TavroChar &c = flow.character();
        const bool drawn = !print || c.kind() == TavroChar::Stroke;
        if ((drawn || flow.index() == 0) && sheets.toLine(flow.line())) {
            const int x = clampToInt(flow.x());
            const qint64 baseline = g.baseline(flow.line());
            const int y = sheets.row(baseline);
            // The picture's cursor stands before character 0.
            if (flow.index() == 0 && !print) {
                canvas.line(QLine(x, sheets.row(baseline - 1), x, sheets.row(baseline - g.pitch)),
                            CursorColour);
            }
            if (c.kind() == TavroChar::Stroke) {
                const GlyphTraces traces(c, x, y, h);
                for (int k = 0; k < traces.count(); ++k) {
                    canvas.trace(traces.points(k), traces.size(k), InkColour, pen);
                }
            } else if (!print && c.isLineBreak()) {
                for (const QLine &mark : lineBreakMark(x, y, h)) {
                    canvas.line(mark, SymbolColour);
                }
            } else if (!print && c.isEndMarker()) {
                canvas.fill(endMarkerRect(x, y, h), SymbolColour);
            }
        }
        // Ruled now, so that a line left empty by the next break has its rule too. It comes last
        // because it may already move on to the next sheet.
        if (flow.breaksLine()) {
            drawRuledLine(flow.line() + 1);
        }
    }
    const bool ok = sheets.finish();
    *lastSheet = sheets.lastSheet();
    return ok;
}

} // namespace

bool drawSheets(const QList<TavroDocument> &pages, const SheetLayout &layout, SheetCanvas &canvas)
{
    if (!layout.problem().isEmpty()) {
        return false;
    }
    int sheet = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        int last = sheet;
        if (!drawPage(pages.at(i), layout, sheet, canvas, &last)) {
            return false;
        }
        // A page on sheets 0 to 2 leaves last at 2, so the next page starts at sheet 3. This needs
        // the layout's sheets in the order of the pages.
        sheet = last + 1;
    }
    return true;
}
