/*
 * Walks the characters with LineFlow to paint them, to find the index a tap means, or to count
 * lines; no layout is kept, so each call flows the text again. Painting and hit testing both stack
 * lines h + l rows apart, and must be given the same W, h, s, l and options for a tap to meet the
 * character drawn there. The TavroDocument members run the same walks with default options.
 */
#include "pagepaint.h"

#include "glyphtraces.h"
#include "lineflow.h"
#include "paintrows.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPainter>
#include <QVarLengthArray>

#include <limits>

namespace {

const QColor RuledLineColor(192, 192, 192);
const QColor CursorColor(255, 0, 0);
const QColor InkColor(0, 0, 0);

} // namespace

QPen glyphPen(const QColor &colour, int h, const PageOptions &options)
{
    if (!options.smoothInk) {
        return QPen(colour, 1);
    }
    // At h = 48 the pen is 3 pixels wide; below 32 it is 1.
    return QPen(colour, smoothInkWidth(h), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawCharacter(QPainter *painter, const TavroChar &character, int x, int y, int h,
                   bool smoothInk)
{
    if (!smoothInk || character.kind() != TavroChar::Stroke) {
        character.draw(painter, x, y, h);
        return;
    }
    const GlyphTraces traces(character, x, y, h);
    if (traces.count() == 0) {
        return;
    }
    // Through the pixels' centres, where the plain ink's pixels lie.
    painter->setRenderHint(QPainter::Antialiasing, true);
    QVarLengthArray<QPointF, 64> points;
    for (int k = 0; k < traces.count(); ++k) {
        points.clear();
        for (int i = 0; i < traces.size(k); ++i) {
            // An antialiased one-pixel line at x = 10 would spread over columns 9 and 10; at 10.5
            // it fills column 10 alone.
            points.append(QPointF(traces.points(k)[i]) + QPointF(0.5, 0.5));
        }
        painter->drawPolyline(points.constData(), int(points.size()));
    }
    // paintPageLines() turns antialiasing off once for the whole page, so it must be off again
    // before the next ruled line.
    painter->setRenderHint(QPainter::Antialiasing, false);
}

QPoint paintPagePicture(QPainter *painter, const TavroDocument &document, int cursor, int W, int h,
                        int s, int l, const PageOptions &options)
{
    // One below the maximum, because the walk computes lastLine + 1, which would otherwise
    // overflow.
    return paintPageLines(painter, document, LineFlow::Position(),
                          std::numeric_limits<qint64>::max() - 1, cursor, W, h, s, l, options);
}

QPoint paintPageLines(QPainter *painter, const TavroDocument &document,
                      const LineFlow::Position &from, qint64 lastLine, int cursor, int W, int h,
                      int s, int l, const PageOptions &options)
{
    const qint64 pitch = qint64(h) + l;
    const auto baseline = [pitch](qint64 line) { return line * pitch + pitch - 1; };
    VisibleRows rows = visibleRows(painter, h, l);
    if (options.smoothInk) {
        rows.widen(smoothInkReach(h));
    }
    const QPen ruledPen(RuledLineColor, 1);
    const QPen cursorPen(CursorColor, 1);
    const QPen inkPen = glyphPen(InkColor, h, options);
    const QPen cursorInkPen = glyphPen(CursorColor, h, options);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);

    const auto drawRuledLine = [&](qint64 line) {
        const int y = clampToInt(baseline(line));
        painter->setPen(ruledPen);
        painter->drawLine(0, y, W, y);
    };

    // Stays the result when the walk meets no character at cursor, as on an empty page.
    QPoint result(0, clampToInt(pitch - 1));
    if (from.index < 0) {
        drawRuledLine(0);
    }
    LineFlow flow(document.characters(), W, h, s, options.wrapWholeWords, from);
    while (flow.next()) {
        if (flow.line() > lastLine + 1) {
            break;
        }
        const qint64 y = baseline(flow.line());
        const bool visible = rows.holdsLine(y, pitch);
        if (flow.wrapped() && visible) {
            drawRuledLine(flow.line());
        }
        const int x = clampToInt(flow.x());
        // The position is recorded even where the line is not visible, since the result does not
        // depend on what is painted.
        if (flow.index() == cursor) {
            if (visible) {
                painter->setPen(cursorPen);
                painter->drawLine(x, clampToInt(y - 1), x, clampToInt(y - pitch));
            }
            result = QPoint(x, clampToInt(y));
        }
        if (visible) {
            painter->setPen(qint64(flow.index()) == qint64(cursor) - 1 ? cursorInkPen : inkPen);
            drawCharacter(painter, flow.character(), x, clampToInt(y), h, options.smoothInk);
        }
        // Drawn at the break itself, so a last line without characters gets its ruled line too.
        if (flow.breaksLine() && rows.holdsLine(baseline(flow.line() + 1), pitch)) {
            drawRuledLine(flow.line() + 1);
        }
    }
    painter->restore();
    return result;
}

int pageHitTest(const TavroDocument &document, int px, int py, int W, int h, int s, int l,
                const PageOptions &options)
{
    const qint64 pitch = qint64(h) + l;
    if (pitch <= 0) {
        return 0;
    }
    // Every tap above the page lies before line 0.
    const qint64 tapLine = py < 0 ? -1 : py / pitch;
    const auto tapIsBefore
        = [&](qint64 x, qint64 line) { return tapLine < line || (tapLine == line && px <= x); };

    const int count = document.count();
    int result = count;
    LineFlow flow(document.characters(), W, h, s, options.wrapWholeWords);
    while (flow.next()) {
        // The first character whose left edge is at or right of the tap wins: with edges at 0, 20
        // and 40, px = 15 gives index 1. For a tap beyond a line's end, a wrap gives the character
        // that starts the next line, a break the line break itself.
        if (tapIsBefore(flow.penXBefore(), flow.penLineBefore())
            || (flow.wrapped() && tapIsBefore(0, flow.line()))
            || (flow.breaksLine() && tapLine == flow.line())) {
            result = flow.index();
            break;
        }
    }
    // The cursor never stands behind the last character.
    if (result > 0 && result >= count) {
        result = count - 1;
    }
    return result;
}

int pageLineCount(const TavroDocument &document, int W, int h, int s, const PageOptions &options)
{
    LineFlow flow(document.characters(), W, h, s, options.wrapWholeWords);
    // The count is complete only once the last character has been placed.
    while (flow.next()) { }
    return clampToInt(flow.lineCount());
}

QPoint TavroDocument::paintPage(QPainter *painter, int cursor, int W, int h, int s, int l) const
{
    return paintPagePicture(painter, *this, cursor, W, h, s, l, PageOptions());
}

int TavroDocument::hitTest(int px, int py, int W, int h, int s, int l) const
{
    return pageHitTest(*this, px, py, W, h, s, l, PageOptions());
}

int TavroDocument::lineCount(int W, int h, int s) const
{
    return pageLineCount(*this, W, h, s, PageOptions());
}
