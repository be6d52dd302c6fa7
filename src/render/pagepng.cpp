// The page picture as a PNG, faster than QImage::save() by a wide margin: the picture holds
// a handful of colours, so it is stored as palette indices (a sixth of the bytes of RGB at
// 4 bits), every row unfiltered and deflated with run-length matches only (zlib's Z_RLE: on
// these rows smaller than its default level makes them, in a quarter of the time), and
// strips of whole lines are drawn, converted and deflated on several threads at once (see
// PngStripWriter). One-pixel ink is drawn without a painter (see writePlainInkPagePng());
// smooth ink's antialiased traces are painted here, on an image a strip.

#include "pagepng.h"

#include "pageprimitives.h"
#include "pagestrips.h"
#include "plaininkpng.h"
#include "pngstripwriter.h"
#include "tavrodocument.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The background, and so palette index 0.
const QRgb White = qRgb(255, 255, 255);

// A line from (x1, y1) to (x2, y2), or the filled rectangle with these corners, or a trace.
struct Primitive
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    QRgb colour = 0;
    bool isFill = false;
    // A smooth-ink trace: index into the strip's traces, and its pen width.
    int trace = -1;
    qreal width = 0;

    QLine line(int dy) const { return QLine(x1, y1 + dy, x2, y2 + dy); }
    QRect rect(int dy) const { return QRect(QPoint(x1, y1 + dy), QPoint(x2, y2 + dy)); }
};

// Runs work(item) for every item 0 .. count - 1 on `threads` threads (the calling one among
// them), each thread taking the next item as it is done with one.
template<typename Work>
void forEachInParallel(int count, int threads, const Work &work)
{
    std::atomic<int> next { 0 };
    const auto run = [&] {
        for (int item = next++; item < count; item = next++) {
            work(item);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(qMax(0, threads - 1)));
    for (int worker = 1; worker < threads; ++worker) {
        pool.emplace_back(run);
    }
    run();
    for (std::thread &thread : pool) {
        thread.join();
    }
}

// What reaches into one strip's rows of the page's drawing, in drawing order, and the
// colours of it in the order they are first used.
struct StripPrimitives
{
    std::vector<Primitive> primitives;
    std::vector<QRgb> colours;
    std::vector<QPolygonF> traces; // smooth ink's, which primitives point into
    bool smooth = false; // the strip's paint drew a trace, on its rows or not
};

class StripRecorder : public PagePrimitiveSink
{
public:
    StripRecorder(qint64 top, qint64 bottom, StripPrimitives &out)
        : m_top(top)
        , m_bottom(bottom)
        , m_out(out)
    {
    }

    void line(const QLine &line, QRgb colour) override
    {
        add({ line.x1(), line.y1(), line.x2(), line.y2(), colour, false },
            qMin(line.y1(), line.y2()), qMax(line.y1(), line.y2()));
    }

    void fill(const QRect &rect, QRgb colour) override
    {
        add({ rect.left(), rect.top(), rect.right(), rect.bottom(), colour, true }, rect.top(),
            rect.bottom());
    }

    void trace(const QPointF *points, int count, QRgb colour, qreal width) override
    {
        if (count <= 0) {
            return;
        }
        m_out.smooth = true;
        QPolygonF polygon(QList<QPointF>(points, points + count));
        const QRectF bounds = polygon.boundingRect();
        const qreal reach = width / 2 + 1;
        Primitive primitive;
        primitive.colour = colour;
        primitive.trace = int(m_out.traces.size());
        primitive.width = width;
        if (add(primitive, qint64(std::floor(bounds.top() - reach)),
                qint64(std::ceil(bounds.bottom() + reach)))) {
            m_out.traces.push_back(std::move(polygon));
        }
    }

private:
    bool add(const Primitive &primitive, qint64 top, qint64 bottom)
    {
        if (bottom < m_top || top > m_bottom) {
            return false;
        }
        std::vector<QRgb> &colours = m_out.colours;
        if (std::find(colours.begin(), colours.end(), primitive.colour) == colours.end()) {
            colours.push_back(primitive.colour);
        }
        m_out.primitives.push_back(primitive);
        return true;
    }

    const qint64 m_top;
    const qint64 m_bottom;
    StripPrimitives &m_out;
};

// The page's drawing sorted into the strips it touches, and the colours it uses in the order
// the page's paint first uses them (white first). Each strip flows and records only its own
// lines, on as many threads as there are.
class StripDrawing
{
public:
    StripDrawing(const TavroDocument &document, const PageStrips &strips,
                 const PageOptions &options, int threads)
        : m_strips(size_t(strips.layout().count()))
    {
        const PngStripLayout &layout = strips.layout();
        forEachInParallel(layout.count(), qBound(1, threads, layout.count()), [&](int strip) {
            const qint64 top = layout.top(strip);
            const qint64 bottom = top + layout.rows(strip) - 1;
            StripRecorder recorder(top, bottom, m_strips[size_t(strip)]);
            drawPagePrimitives(document, strips.geometry(), strips.start(strip),
                               strips.lastLine(strip), recorder, options);
        });
        // Lines only go down the page as it is painted, so the strips in order use the
        // colours in the order the whole paint does.
        m_colours.push_back(White);
        for (const StripPrimitives &drawn : m_strips) {
            for (const QRgb colour : drawn.colours) {
                if (std::find(m_colours.begin(), m_colours.end(), colour) == m_colours.end()) {
                    m_colours.push_back(colour);
                }
            }
            m_smooth = m_smooth || drawn.smooth;
        }
    }

    const std::vector<Primitive> &strip(int index) const
    {
        return m_strips[size_t(index)].primitives;
    }
    const QPolygonF &traceAt(int strip, int index) const
    {
        return m_strips[size_t(strip)].traces[size_t(index)];
    }
    const std::vector<QRgb> &colours() const { return m_colours; }
    // Antialiased traces blend colours beyond any palette.
    bool isSmooth() const { return m_smooth; }

private:
    std::vector<StripPrimitives> m_strips;
    std::vector<QRgb> m_colours;
    bool m_smooth = false;
};

// How one row of pixels becomes the bytes of a PNG scanline (after its filter byte).
class RowFormat
{
public:
    explicit RowFormat(const PngFormat &format)
        : m_width(format.width)
        , m_palette(format.palette)
        , m_bitDepth(format.bitDepth())
        , m_scanlineBytes(format.scanlineBytes())
    {
    }

    bool isPalette() const { return !m_palette.empty(); }

    // Most of a page is white, and white is all bits set in RGB32 and index 0 in the
    // palette: the row starts white and only blocks of pixels holding another colour are
    // looked at pixel by pixel.
    void convert(const QRgb *pixels, uchar *out) const
    {
        *out++ = 0; // filter: none
        std::fill(out, out + m_scanlineBytes - 1, isPalette() ? uchar(0) : uchar(0xff));
        const int blockSize = 16;
        for (int block = 0; block < m_width; block += blockSize) {
            const int end = qMin(m_width, block + blockSize);
            if (isWhite(pixels + block, end - block)) {
                continue;
            }
            for (int x = block; x < end; ++x) {
                const QRgb colour = pixels[x] | 0xff000000u;
                if (colour == White) {
                    continue;
                }
                if (isPalette()) {
                    const int bit = x * m_bitDepth;
                    out[bit / 8] |= uchar(indexOf(colour) << (8 - m_bitDepth - bit % 8));
                } else {
                    uchar *rgb = out + qsizetype(x) * 3;
                    rgb[0] = uchar(qRed(colour));
                    rgb[1] = uchar(qGreen(colour));
                    rgb[2] = uchar(qBlue(colour));
                }
            }
        }
    }

private:
    static bool isWhite(const QRgb *pixels, int count)
    {
        QRgb all = 0xffffffffu;
        if (count == 16) { // a fixed count the compiler turns into a few vector operations
            for (int i = 0; i < 16; ++i) {
                all &= pixels[i];
            }
        } else {
            for (int i = 0; i < count; ++i) {
                all &= pixels[i];
            }
        }
        return all == 0xffffffffu;
    }

    uint indexOf(QRgb colour) const
    {
        const auto found = std::find(m_palette.begin(), m_palette.end(), colour);
        // Every painted colour is in the palette; anything else can only be white.
        return found == m_palette.end() ? 0 : uint(found - m_palette.begin());
    }

    int m_width;
    std::vector<QRgb> m_palette;
    int m_bitDepth;
    qsizetype m_scanlineBytes;
};

// Paints a strip's recorded drawing on an image and converts its rows to scanlines,
// reusing both buffers from one strip to the next.
class StripPainter
{
public:
    StripPainter(const PngStripLayout &layout, const StripDrawing &drawing, const PngFormat &format)
        : m_layout(layout)
        , m_drawing(drawing)
        , m_format(format)
        , m_image(format.width, layout.rows(0), QImage::Format_RGB32)
        , m_lineBytes(format.scanlineBytes())
        , m_scanlines(size_t(m_lineBytes * layout.rows(0)))
    {
    }

    PngStripWriter::Scanlines scanlines(int strip)
    {
        if (m_image.isNull()) {
            return {};
        }
        paint(strip);
        const int rows = m_layout.rows(strip);
        for (int row = 0; row < rows; ++row) {
            m_format.convert(reinterpret_cast<const QRgb *>(m_image.constScanLine(row)),
                             m_scanlines.data() + m_lineBytes * row);
        }
        return { m_scanlines.data(), m_lineBytes * rows };
    }

private:
    void paint(int strip)
    {
        m_image.fill(White);
        const int top = int(m_layout.top(strip));
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        QRgb penColour = 0;
        bool hasPen = false;
        for (const Primitive &primitive : m_drawing.strip(strip)) {
            if (primitive.trace >= 0) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(QPen(QColor(primitive.colour), primitive.width, Qt::SolidLine,
                                    Qt::RoundCap, Qt::RoundJoin));
                hasPen = false;
                painter.drawPolyline(m_drawing.traceAt(strip, primitive.trace).translated(0, -top));
                painter.setRenderHint(QPainter::Antialiasing, false);
                continue;
            }
            if (primitive.isFill) {
                painter.fillRect(primitive.rect(-top), QColor(primitive.colour));
                continue;
            }
            if (!hasPen || primitive.colour != penColour) {
                painter.setPen(QPen(QColor(primitive.colour), 1));
                penColour = primitive.colour;
                hasPen = true;
            }
            painter.drawLine(primitive.line(-top));
        }
    }

    const PngStripLayout &m_layout;
    const StripDrawing &m_drawing;
    const RowFormat m_format;
    QImage m_image;
    const qsizetype m_lineBytes;
    std::vector<uchar> m_scanlines;
};

// writePagePng() with smooth ink: the drawing is recorded strip by strip first, since its
// antialiased greys decide between a palette and RGB, and then painted strip by strip.
PagePngStatus writeSmoothInkPng(const TavroDocument &document, int width, int charHeight,
                                QIODevice &device, const PngWriteOptions &options)
{
    const PageStrips strips(document, width, charHeight, options.page);
    if (!strips.fitOnePng()) {
        return PagePngStatus::TooLarge;
    }
    const PngStripLayout &layout = strips.layout();
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    const StripDrawing drawing(document, strips, options.page, threads);

    PngFormat format;
    format.width = width;
    format.height = strips.geometry().height();
    if (!drawing.isSmooth() && drawing.colours().size() <= 256) {
        format.palette = drawing.colours();
    }
    const PngStripWriter writer(format, layout, threads);
    // Every thread's buffers are made here and freed after the last thread is done: memory
    // unmapped while other threads run would interrupt every one of them.
    std::vector<std::unique_ptr<StripPainter>> painters;
    for (int i = 0; i < writer.workers(); ++i) {
        painters.push_back(std::make_unique<StripPainter>(layout, drawing, format));
    }
    const bool written = writer.write(
        device, [&](int worker, int strip) { return painters[size_t(worker)]->scanlines(strip); });
    return written ? PagePngStatus::Written : PagePngStatus::WriteFailed;
}

} // namespace

PagePngStatus writePagePng(const TavroDocument &document, int width, int charHeight,
                           QIODevice &device, const PngWriteOptions &options)
{
    if (!options.page.smoothInk) {
        return writePlainInkPagePng(document, width, charHeight, device, options);
    }
    return writeSmoothInkPng(document, width, charHeight, device, options);
}
