#ifndef SCANLINECANVAS_H
#define SCANLINECANVAS_H

#include <QLine>
#include <QRect>
#include <QtGlobal>

#include <memory>

// A band of a palette PNG's scanlines (each a filter byte, then the row's colour indices
// packed at 1, 2, 4 or 8 bits, leftmost pixel in the high bits) that one-pixel lines and
// filled rectangles are drawn onto directly, with no image or painter between: the pixels
// are those QPainter's raster engine sets with an aliased one-pixel pen of square caps on an
// image of the band's size, clipping included, so a band shows the rows of the page picture
// exactly. Coordinates are the page's; the band's row 0 stands at page row top().
class ScanlineCanvas
{
public:
    // The rows are left unfilled, so that their pages are first touched by whoever clears
    // them: clear() before the first drawing.
    ScanlineCanvas(int width, int rows, int bitDepth);

    int width() const { return m_width; }
    int rows() const { return m_rows; }
    // One scanline's bytes, its filter byte included.
    qsizetype scanlineBytes() const { return m_scanlineBytes; }
    const uchar *scanlines() const { return m_bytes.get(); }

    // Every pixel colour index 0 and every filter byte 0 (none); row 0 at page row `top`.
    void clear(qint64 top);
    qint64 top() const { return m_top; }

    void drawLine(const QLine &line, uint index);
    // The pixels of rect, clipped to the band.
    void fillRect(const QRect &rect, uint index);

private:
    // Any pixel, dropped outside the band; and one known to lie inside.
    void setPixel(qint64 x, qint64 y, uint index);
    void setInside(qint64 x, qint64 y, uint index);
    // Pixels left .. right of row y, all inside the band.
    void fillRun(qint64 y, qint64 left, qint64 right, uint index);
    template<bool Steep, bool Inside>
    void stepAlong(qint64 from, qint64 fromMinor, qint64 to, qint64 toMinor, uint index);

    int m_width;
    int m_rows;
    int m_bitDepth;
    int m_depthShift; // log2 of the bit depth
    qsizetype m_scanlineBytes;
    std::unique_ptr<uchar[]> m_bytes;
    qint64 m_top = 0;
};

#endif // SCANLINECANVAS_H
