// Lines are drawn the way Qt's raster engine draws them with an aliased one-pixel pen
// (QPainter's cosmetic line stroker), so that a PNG written from these rows decodes to the
// picture QPainter paints:
//
// - A line of one point sets that pixel.
// - Otherwise the line is first clipped in floating point to one pixel beyond every edge of
//   the band, then stepped in fixed point: coordinates in 1/64 pixel (truncated), the minor
//   axis in 1/65536 pixel. It steps along x when |dx| >= |dy|, else along y, always from
//   the end with the smaller major coordinate. Square caps reach half a pixel beyond both
//   ends along the major axis, which makes both end pixels part of the line.
// - Pixels outside the band are dropped one by one.
//
// tst_scanlinecanvas compares every short line and many clipped and far-off ones with
// QPainter's own pixels.

#include "scanlinecanvas.h"

#include <algorithm>
#include <utility>

namespace {

// The band's clip rectangle, a pixel beyond each edge, as the raster engine sets it up.
struct ClipBounds
{
    double left;
    double top;
    double right;
    double bottom;
};

// Cuts the line to the bounds; false when none of it is left. Each end is moved along the
// line onto the edge it lies beyond, x edges first, in the raster engine's own arithmetic.
bool clipLine(double &x1, double &y1, double &x2, double &y2, const ClipBounds &bounds)
{
    if (x1 < bounds.left) {
        if (x2 <= bounds.left) {
            return false;
        }
        y1 += (y2 - y1) / (x2 - x1) * (bounds.left - x1);
        x1 = bounds.left;
    } else if (x1 > bounds.right) {
        if (x2 >= bounds.right) {
            return false;
        }
        y1 += (y2 - y1) / (x2 - x1) * (bounds.right - x1);
        x1 = bounds.right;
    }
    if (x2 < bounds.left) {
        y2 += (y2 - y1) / (x2 - x1) * (bounds.left - x2);
        x2 = bounds.left;
    } else if (x2 > bounds.right) {
        y2 += (y2 - y1) / (x2 - x1) * (bounds.right - x2);
        x2 = bounds.right;
    }
    if (y1 < bounds.top) {
        if (y2 <= bounds.top) {
            return false;
        }
        x1 += (x2 - x1) / (y2 - y1) * (bounds.top - y1);
        y1 = bounds.top;
    } else if (y1 > bounds.bottom) {
        if (y2 >= bounds.bottom) {
            return false;
        }
        x1 += (x2 - x1) / (y2 - y1) * (bounds.bottom - y1);
        y1 = bounds.bottom;
    }
    if (y2 < bounds.top) {
        x2 += (x2 - x1) / (y2 - y1) * (bounds.top - y2);
        y2 = bounds.top;
    } else if (y2 > bounds.bottom) {
        x2 += (x2 - x1) / (y2 - y1) * (bounds.bottom - y2);
        y2 = bounds.bottom;
    }
    return true;
}

// Pixels to 1/64 pixel, truncated toward zero as the raster engine converts them.
qint64 toSixtyFourths(double value)
{
    return static_cast<int>(value * 64.);
}

} // namespace

ScanlineCanvas::ScanlineCanvas(int width, int rows, int bitDepth)
    : m_width(qMax(0, width))
    , m_rows(qMax(0, rows))
    , m_bitDepth(bitDepth)
    , m_depthShift(bitDepth == 1       ? 0
                       : bitDepth == 2 ? 1
                       : bitDepth == 4 ? 2
                                       : 3)
    , m_scanlineBytes(1 + (qsizetype(m_width) * bitDepth + 7) / 8)
    , m_bytes(new uchar[size_t(m_scanlineBytes * m_rows)])
{
    Q_ASSERT(bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8);
}

void ScanlineCanvas::clear(qint64 top)
{
    std::fill(m_bytes.get(), m_bytes.get() + m_scanlineBytes * m_rows, uchar(0));
    m_top = top;
}

void ScanlineCanvas::setPixel(qint64 x, qint64 y, uint index)
{
    if (x >= 0 && x < m_width && y >= 0 && y < m_rows) {
        setInside(x, y, index);
    }
}

void ScanlineCanvas::setInside(qint64 x, qint64 y, uint index)
{
    const qint64 bit = x << m_depthShift;
    uchar &byte = m_bytes[size_t(y * m_scanlineBytes + 1 + (bit >> 3))];
    const int shift = 8 - m_bitDepth - int(bit & 7);
    const uint mask = ((1u << m_bitDepth) - 1) << shift;
    byte = uchar((byte & ~mask) | ((index << shift) & mask));
}

void ScanlineCanvas::fillRun(qint64 y, qint64 left, qint64 right, uint index)
{
    const int perByte = 8 >> m_depthShift;
    qint64 x = left;
    for (; x <= right && x % perByte != 0; ++x) {
        setInside(x, y, index);
    }
    uint pattern = index & ((1u << m_bitDepth) - 1);
    for (int bits = m_bitDepth; bits < 8; bits *= 2) {
        pattern |= pattern << bits;
    }
    const qint64 wholeBytes = (right + 1 - x) / perByte;
    uchar *const row = m_bytes.get() + y * m_scanlineBytes + 1;
    std::fill(row + x / perByte, row + x / perByte + wholeBytes, uchar(pattern));
    for (x += wholeBytes * perByte; x <= right; ++x) {
        setInside(x, y, index);
    }
}

// From major coordinate `from` to `to` (1/64 pixel), the minor one going from fromMinor to
// toMinor: one pixel for every whole major step, its minor coordinate rounded as the raster
// engine rounds it.
template<bool Steep, bool Inside>
void ScanlineCanvas::stepAlong(qint64 from, qint64 fromMinor, qint64 to, qint64 toMinor, uint index)
{
    if (from > to) {
        std::swap(from, to);
        std::swap(fromMinor, toMinor);
    }
    // Minor pixels a major pixel, in 1/65536, truncated toward zero.
    const qint64 slope = (toMinor - fromMinor) * 65536 / (to - from);
    // The caps: half a pixel further at both ends, the minor coordinate back by half a step.
    const qint64 start = from - 32;
    const qint64 end = to + 32;
    const qint64 first = (start + 32) >> 6;
    const qint64 stop = (end + 32) >> 6;
    if (first == stop) {
        return;
    }
    qint64 minor = fromMinor * 1024 - (slope >> 1);
    minor += ((first * 64 + (slope > 0 ? 32 : 0) - start) * slope) >> 6;
    for (qint64 major = first; major < stop; ++major, minor += slope) {
        const qint64 x = Steep ? minor >> 16 : major;
        const qint64 y = Steep ? major : minor >> 16;
        if (Inside) {
            setInside(x, y, index);
        } else {
            setPixel(x, y, index);
        }
    }
}

void ScanlineCanvas::drawLine(const QLine &line, uint index)
{
    const qint64 x1 = line.x1();
    const qint64 y1 = line.y1() - m_top;
    const qint64 x2 = line.x2();
    const qint64 y2 = line.y2() - m_top;
    if (x1 == x2 && y1 == y2) {
        setPixel(x1, y1, index);
        return;
    }
    const auto holdsColumn = [this](qint64 x) { return x >= 0 && x < m_width; };
    const auto holdsRow = [this](qint64 y) { return y >= 0 && y < m_rows; };
    // Within the clip rectangle nothing is cut: a row's run from end to end (a ruled line
    // reaches one column past the right edge), or a line whose every pixel lies inside.
    if (y1 == y2 && holdsRow(y1) && qMin(x1, x2) >= -1 && qMax(x1, x2) <= m_width + 1) {
        fillRun(y1, qMax<qint64>(qMin(x1, x2), 0), qMin<qint64>(qMax(x1, x2), m_width - 1), index);
        return;
    }
    if (holdsColumn(x1) && holdsColumn(x2) && holdsRow(y1) && holdsRow(y2)) {
        if (qAbs(x2 - x1) < qAbs(y2 - y1)) {
            stepAlong<true, true>(y1 * 64, x1 * 64, y2 * 64, x2 * 64, index);
        } else {
            stepAlong<false, true>(x1 * 64, y1 * 64, x2 * 64, y2 * 64, index);
        }
        return;
    }
    double clippedX1 = double(x1);
    double clippedY1 = double(y1);
    double clippedX2 = double(x2);
    double clippedY2 = double(y2);
    const ClipBounds bounds { -1.0, -1.0, double(m_width) + 1, double(m_rows) + 1 };
    if (!clipLine(clippedX1, clippedY1, clippedX2, clippedY2, bounds)) {
        return;
    }
    const qint64 fromX = toSixtyFourths(clippedX1);
    const qint64 fromY = toSixtyFourths(clippedY1);
    const qint64 toX = toSixtyFourths(clippedX2);
    const qint64 toY = toSixtyFourths(clippedY2);
    const qint64 dx = qAbs(toX - fromX);
    const qint64 dy = qAbs(toY - fromY);
    if (dx < dy) {
        stepAlong<true, false>(fromY, fromX, toY, toX, index);
    } else if (dx != 0) {
        stepAlong<false, false>(fromX, fromY, toX, toY, index);
    }
}

void ScanlineCanvas::fillRect(const QRect &rect, uint index)
{
    const qint64 left = qMax<qint64>(rect.left(), 0);
    const qint64 right = qMin<qint64>(rect.right(), m_width - 1);
    const qint64 top = qMax<qint64>(rect.top() - m_top, 0);
    const qint64 bottom = qMin<qint64>(rect.bottom() - m_top, m_rows - 1);
    for (qint64 y = top; left <= right && y <= bottom; ++y) {
        fillRun(y, left, right, index);
    }
}
