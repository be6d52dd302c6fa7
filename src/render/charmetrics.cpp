// Advance width of one character at a character height h, and where its drawing lies (see
// chardrawing.cpp for the drawing itself).
//
// A glyph is scaled by h / D, where D is the larger of its box height and its reference
// height, so a small mark written on the same surface as a tall one keeps its relative size.
// All arithmetic is integer: the product comes before the division, which truncates toward
// zero. Page data may hold any coordinates, so intermediate values are 64-bit and results
// are clamped to int before they reach the painter.

#include "tavrochar.h"

#include "glyphtraces.h"
#include "pixelmath.h"

#include <QVarLengthArray>

namespace {

struct GlyphBox
{
    qint64 left = 0;
    qint64 bottom = 0;
    qint64 width = 0; // right - left + 1, 0 without points
    qint64 height = 0; // bottom - top + 1, 0 without points
};

// From the box the glyph's storage found once when the glyph was read or committed.
GlyphBox glyphBox(const PackedGlyph &glyph)
{
    GlyphBox box;
    if (glyph.pointCount() == 0) {
        return box;
    }
    const PackedGlyph::Box stored = glyph.box();
    box.left = stored.left;
    box.bottom = stored.bottom;
    box.width = qint64(stored.right) - stored.left + 1;
    box.height = qint64(stored.bottom) - stored.top + 1;
    return box;
}

// Width of a space, line break and end marker: h * 0.5 truncated toward zero.
int symbolWidth(int h)
{
    return h / 2;
}

} // namespace

int TavroChar::width(int h) const
{
    if (m_kind == Stroke) {
        const GlyphBox box = glyphBox(glyph());
        const qint64 divisor = qMax(box.height, qint64(m_referenceHeight));
        // No points and a reference height of 0 or less: only a damaged file holds that.
        if (divisor <= 0) {
            return 0;
        }
        return clampToInt(box.width * h / divisor);
    }
    if (m_kind == Text && (text() == QLatin1String(" ") || isLineBreak() || isEndMarker())) {
        return symbolWidth(h);
    }
    return 0;
}

std::array<QLine, 3> lineBreakMark(int x, int y, int h)
{
    const int w = symbolWidth(h);
    const int a = (w - 1) / 2;
    return {
        QLine(x + w - 1, y - h, x + w - 1, y - 2), // upright
        QLine(x, y - 2, x + w - 1, y - 2), // foot
        QLine(x, y - 2, x + a, y - a), // barb
    };
}

QRect endMarkerRect(int x, int y, int h)
{
    return QRect(x, y - h, symbolWidth(h), h);
}

GlyphTraces::GlyphTraces(const TavroChar &character, int x, int y, int h)
{
    m_starts.append(0);
    const PackedGlyph source = character.glyph();
    if (character.kind() != TavroChar::Stroke || source.pointCount() < 2) {
        return;
    }
    const GlyphBox box = glyphBox(source);
    const qint64 divisor = qMax(box.height, qint64(character.referenceHeight()));
    const auto mapped = [&](const QPoint &p) {
        return QPoint(clampToInt(x + (h * (p.x() - box.left)) / divisor),
                      clampToInt(y + (h * (p.y() - box.bottom)) / divisor));
    };

    // A clear bit starts a new trace, and a missing bit (a page file may hold fewer bits than
    // points) counts as clear.
    const qsizetype bitCount = source.bitCount();
    QPoint previous = mapped(source.point(0));
    bool open = false;
    for (qsizetype i = 1; i < source.pointCount(); ++i) {
        const QPoint current = mapped(source.point(i));
        if (i < bitCount && source.testBit(i)) {
            if (!open) {
                m_points.append(previous);
                open = true;
            }
            m_points.append(current);
        } else if (open) {
            m_starts.append(int(m_points.size()));
            open = false;
        }
        previous = current;
    }
    if (open) {
        m_starts.append(int(m_points.size()));
    }
}
