/*
 * Turns a page into lines, fills and traces for a sink, with no painter involved. One walk of
 * LineFlow places the characters: a line reached by wrapping is ruled first, then comes the cursor
 * if the character is at index 0, then the character, then the rule of the line that a break
 * opens. A sink that paints in this order lets later primitives cover earlier ones, so the order
 * is part of the result.
 */
#include "pageprimitives.h"

#include "glyphtraces.h"
#include "pagegeometry.h"
#include "paintrows.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QVarLengthArray>

#include <limits>

namespace {

// The colours paintPageLines() paints the picture in.
const QRgb RuledLineColour = qRgb(192, 192, 192);
const QRgb CursorColour = qRgb(255, 0, 0);
const QRgb InkColour = qRgb(0, 0, 0);

// A character as drawCharacter() draws it in ink: a glyph's traces as one-pixel lines, or
// with smooth ink as polylines through the centres of those lines' end pixels; a line break's
// arrow; the end marker's block.
void drawCharacter(const TavroChar &character, int x, int y, int h, const PageOptions &options,
                   PagePrimitiveSink &sink)
{
    if (character.kind() == TavroChar::Text) {
        if (character.isLineBreak()) {
            for (const QLine &mark : lineBreakMark(x, y, h)) {
                sink.line(mark, SymbolColour);
            }
        } else if (character.isEndMarker()) {
            sink.fill(endMarkerRect(x, y, h), SymbolColour);
        }
        return;
    }
    if (character.kind() != TavroChar::Stroke) {
        return;
    }
    const GlyphTraces traces(character, x, y, h);
    if (!options.smoothInk) {
        for (int k = 0; k < traces.count(); ++k) {
            const QPoint *points = traces.points(k);
            // A trace of n points gives n - 1 lines, each starting where the last one ended.
            for (int i = 1; i < traces.size(k); ++i) {
                sink.line(QLine(points[i - 1], points[i]), InkColour);
            }
        }
        return;
    }
    QVarLengthArray<QPointF, 64> centres;
    for (int k = 0; k < traces.count(); ++k) {
        centres.clear();
        for (int i = 0; i < traces.size(k); ++i) {
            // Pixel (3, 7) covers 3 to 4 across and 7 to 8 down, so its centre is (3.5, 7.5).
            centres.append(QPointF(traces.points(k)[i]) + QPointF(0.5, 0.5));
        }
        sink.trace(centres.constData(), int(centres.size()), InkColour, smoothInkWidth(h));
    }
}

} // namespace

void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        PagePrimitiveSink &sink, const PageOptions &options)
{
    // One below the largest qint64, because the walk computes lastLine + 1, which would otherwise
    // overflow.
    drawPagePrimitives(document, geometry, LineFlow::Position(),
                       std::numeric_limits<qint64>::max() - 1, sink, options);
}

// The walk of paintPageLines() with the cursor at index 0, on a device of the picture's
// size: the same primitives in the same order.
void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        const LineFlow::Position &from, qint64 lastLine, PagePrimitiveSink &sink,
                        const PageOptions &options)
{
    const int W = geometry.width;
    const int h = geometry.charHeight;
    const qint64 pitch = geometry.pitch;
    VisibleRows rows;
    rows.limited = true;
    rows.bottom = qint64(clampToInt(geometry.height())) - 1;
    if (options.smoothInk) {
        rows.widen(smoothInkReach(h));
    }
    const auto drawRuledLine = [&](qint64 line) {
        const int y = clampToInt(geometry.baseline(line));
        sink.line(QLine(0, y, W, y), RuledLineColour);
    };

    if (from.index < 0) {
        drawRuledLine(0);
    }
    LineFlow flow(document.characters(), W, h, geometry.spacing, options.wrapWholeWords, from);
    while (flow.next()) {
        // One line past the last is still walked, since its cursor line can reach up into the rows
        // above.
        if (flow.line() > lastLine + 1) {
            break;
        }
        const qint64 y = geometry.baseline(flow.line());
        const bool visible = rows.holdsLine(y, pitch);
        if (flow.wrapped() && visible) {
            drawRuledLine(flow.line());
        }
        if (visible) {
            const int x = clampToInt(flow.x());
            if (flow.index() == 0) {
                sink.line(QLine(x, clampToInt(y - 1), x, clampToInt(y - pitch)), CursorColour);
            }
            drawCharacter(flow.character(), x, clampToInt(y), h, options, sink);
        }
        // Tested with the next line's own baseline: that line can be on the picture's rows while
        // the one holding the break is not.
        if (flow.breaksLine() && rows.holdsLine(geometry.baseline(flow.line() + 1), pitch)) {
            drawRuledLine(flow.line() + 1);
        }
    }
}
