#ifndef GLYPHTRACES_H
#define GLYPHTRACES_H

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QVarLengthArray>

#include <array>

class TavroChar;

// The traces of a stroke character as it is drawn with its left edge at column x on baseline
// row y at character height h: each trace a polyline of two points or more, the pen's path
// between two lifts, in the mapped integer coordinates every drawing of the glyph uses. A
// character of another kind, or with fewer than two points, has none.
class GlyphTraces
{
public:
    GlyphTraces(const TavroChar &character, int x, int y, int h);

    int count() const { return int(m_starts.size()) - 1; }
    const QPoint *points(int trace) const { return m_points.constData() + m_starts[trace]; }
    int size(int trace) const { return m_starts[trace + 1] - m_starts[trace]; }

private:
    QVarLengthArray<QPoint, 64> m_points;
    // Trace k is m_points[m_starts[k]] .. m_points[m_starts[k + 1] - 1].
    QVarLengthArray<int, 8> m_starts;
};

// The marks the picture shows for a line break (an arrow of three lines) and for the end of
// the page (a filled block), at the same place and height as a glyph, in SymbolColour.
constexpr QRgb SymbolColour = 0xff0000ff;
std::array<QLine, 3> lineBreakMark(int x, int y, int h);
QRect endMarkerRect(int x, int y, int h);

#endif // GLYPHTRACES_H
