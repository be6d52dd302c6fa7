// Drawing one character with a painter, at a character height h: a glyph in the painter's
// pen, a line break and the end marker in their own colour (see charmetrics.cpp for where
// everything lies). Kept apart from the metrics, which need no GUI library.

#include "tavrochar.h"

#include "glyphtraces.h"

#include <QPainter>
#include <QVarLengthArray>

void TavroChar::draw(QPainter *painter, int x, int y, int h) const
{
    if (m_kind == Text) {
        if (isLineBreak()) {
            painter->setPen(QPen(QColor(SymbolColour), 1));
            const std::array<QLine, 3> arrow = lineBreakMark(x, y, h);
            painter->drawLines(arrow.data(), int(arrow.size()));
        } else if (isEndMarker()) {
            painter->fillRect(endMarkerRect(x, y, h), QColor(SymbolColour));
        }
        return;
    }
    if (m_kind != Stroke || glyph().pointCount() < 2) {
        return;
    }
    // One drawLines() call per glyph.
    const GlyphTraces traces(*this, x, y, h);
    QVarLengthArray<QLine, 64> lines;
    for (int k = 0; k < traces.count(); ++k) {
        const QPoint *points = traces.points(k);
        for (int i = 1; i < traces.size(k); ++i) {
            lines.append(QLine(points[i - 1], points[i]));
        }
    }
    if (!lines.isEmpty()) {
        painter->drawLines(lines.constData(), int(lines.size()));
    }
}
