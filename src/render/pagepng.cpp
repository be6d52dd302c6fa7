// A PNG writer for the page picture, faster than QImage::save() by a wide margin: the
// picture holds a handful of colours, so it is stored as palette indices (a sixth of the
// bytes of RGB at 4 bits), every row unfiltered and deflated with run-length matches only
// (zlib's Z_RLE: on these rows smaller than its default level makes them, in a quarter of
// the time), and strips of whole lines are painted, converted and deflated on several
// threads at once. Each strip is a raw deflate stream of its own ended by a sync flush
// (byte-aligned, not final), so their concatenation is one valid zlib stream, whose
// Adler-32 is combined from the strips' own.

#include "pagepng.h"

#include "lineflow.h"
#include "pagegeometry.h"
#include "pageprimitives.h"
#include "tavrodocument.h"

#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// About this many rows go into one strip (whole lines, at least one): a strip's picture,
// some 1000 x 64 pixels, stays in a core's cache while it is painted, converted and
// deflated, and the strips of a long page keep every core busy.
const qint64 TargetStripRows = 64;
// The background, and so palette index 0.
const QRgb White = qRgb(255, 255, 255);
// With Z_RLE the level only picks zlib's block sizes.
const int CompressionLevel = 6;

// A line from (x1, y1) to (x2, y2), or the filled rectangle with these corners.
struct Primitive
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    QRgb colour = 0;
    bool isFill = false;
    // A smooth-ink trace: index into the sink's traces, and its pen width.
    int trace = -1;
    qreal width = 0;

    QLine line(int dy) const { return QLine(x1, y1 + dy, x2, y2 + dy); }
    QRect rect(int dy) const { return QRect(QPoint(x1, y1 + dy), QPoint(x2, y2 + dy)); }
};

// The strips of the picture: whole lines each, so that no glyph is cut by a strip's edge
// (only the cursor line reaches one row above its own line, and a vertical line is cut
// exactly).
struct StripLayout
{
    qint64 height = 0;
    qint64 rowsPerStrip = 1;

    int count() const { return int((height + rowsPerStrip - 1) / rowsPerStrip); }
    qint64 top(int strip) const { return strip * rowsPerStrip; }
    int rows(int strip) const { return int(qMin(rowsPerStrip, height - top(strip))); }
    int stripOfRow(qint64 row) const
    {
        return int(qBound(qint64(0), row / rowsPerStrip, qint64(count() - 1)));
    }
};

StripLayout stripLayout(const PageGeometry &geometry)
{
    StripLayout layout;
    layout.height = geometry.height();
    layout.rowsPerStrip = qMax<qint64>(1, TargetStripRows / geometry.pitch) * geometry.pitch;
    return layout;
}

// Runs work(worker, item) for every item 0 .. count - 1 on `threads` threads (the calling
// one among them), each thread taking the next item as it is done with one.
template<typename Work>
void forEachInParallel(int count, int threads, const Work &work)
{
    std::atomic<int> next { 0 };
    const auto run = [&](int worker) {
        for (int item = next++; item < count; item = next++) {
            work(worker, item);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(qMax(0, threads - 1)));
    for (int worker = 1; worker < threads; ++worker) {
        pool.emplace_back(run, worker);
    }
    run(0);
    for (std::thread &thread : pool) {
        thread.join();
    }
}

// Where the flow stands before the lines each strip has to paint: before every character
// of the line above the strip's first (whose line break rules the strip's first line).
std::vector<LineFlow::Position> stripStarts(const TavroDocument &document,
                                            const PageGeometry &geometry, const StripLayout &layout,
                                            const PageOptions &options)
{
    std::vector<LineFlow::Position> starts(size_t(layout.count()));
    const qint64 linesPerStrip = layout.rowsPerStrip / geometry.pitch;
    LineFlow flow(document.characters(), geometry.width, geometry.charHeight, geometry.spacing,
                  options.wrapWholeWords);
    LineFlow::Position before = flow.position();
    size_t strip = 1;
    while (flow.next()) {
        while (strip < starts.size() && flow.line() >= qint64(strip) * linesPerStrip - 1) {
            starts[strip++] = before;
        }
        before = flow.position();
    }
    for (; strip < starts.size(); ++strip) {
        starts[strip] = before;
    }
    return starts;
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

    void trace(const QPolygonF &points, QRgb colour, qreal width) override
    {
        if (points.isEmpty()) {
            return;
        }
        m_out.smooth = true;
        const QRectF bounds = points.boundingRect();
        const qreal reach = width / 2 + 1;
        Primitive primitive;
        primitive.colour = colour;
        primitive.trace = int(m_out.traces.size());
        primitive.width = width;
        if (add(primitive, qint64(std::floor(bounds.top() - reach)),
                qint64(std::ceil(bounds.bottom() + reach)))) {
            m_out.traces.push_back(points);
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
// the page's paint first uses them (white first). Each strip flows and paints only its own
// lines, on as many threads as there are, from where stripStarts() found they begin.
class StripDrawing
{
public:
    StripDrawing(const TavroDocument &document, const PageGeometry &geometry,
                 const StripLayout &layout, const PageOptions &options, int threads)
        : m_strips(size_t(layout.count()))
    {
        const std::vector<LineFlow::Position> starts
            = stripStarts(document, geometry, layout, options);
        forEachInParallel(layout.count(), qBound(1, threads, layout.count()), [&](int, int strip) {
            const qint64 top = layout.top(strip);
            const qint64 bottom = top + layout.rows(strip) - 1;
            StripRecorder recorder(top, bottom, m_strips[size_t(strip)]);
            drawPagePrimitives(document, geometry, starts[size_t(strip)], bottom / geometry.pitch,
                               recorder, options);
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
    RowFormat(const std::vector<QRgb> &colours, int width, bool truecolour)
        : m_width(width)
        , m_palette(colours.size() <= 256 && !truecolour ? colours : std::vector<QRgb>())
    {
        if (m_palette.empty()) {
            m_bitDepth = 8;
        } else if (m_palette.size() <= 2) {
            m_bitDepth = 1;
        } else if (m_palette.size() <= 4) {
            m_bitDepth = 2;
        } else if (m_palette.size() <= 16) {
            m_bitDepth = 4;
        } else {
            m_bitDepth = 8;
        }
    }

    bool isPalette() const { return !m_palette.empty(); }
    int bitDepth() const { return m_bitDepth; }
    const std::vector<QRgb> &palette() const { return m_palette; }
    // Bytes of one scanline, its filter byte included.
    qsizetype scanlineBytes() const
    {
        return 1
            + (isPalette() ? (qsizetype(m_width) * m_bitDepth + 7) / 8 : qsizetype(m_width) * 3);
    }

    // Most of a page is white, and white is all bits set in RGB32 and index 0 in the
    // palette: the row starts white and only blocks of pixels holding another colour are
    // looked at pixel by pixel.
    void convert(const QRgb *pixels, uchar *out) const
    {
        *out++ = 0; // filter: none
        std::fill(out, out + scanlineBytes() - 1, isPalette() ? uchar(0) : uchar(0xff));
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
    int m_bitDepth = 8;
};

struct CompressedStrip
{
    QByteArray deflated;
    uLong adler = 0;
    qint64 rawBytes = 0;
    bool ok = false;
};

// Paints, converts and deflates strips, reusing its buffers from one strip to the next.
class StripEncoder
{
public:
    StripEncoder(const StripLayout &layout, const StripDrawing &drawing, const RowFormat &format,
                 int width)
        : m_layout(layout)
        , m_drawing(drawing)
        , m_format(format)
        , m_image(width, int(qMin(layout.rowsPerStrip, layout.height)), QImage::Format_RGB32)
    {
        m_ready = !m_image.isNull()
            && deflateInit2(&m_stream, CompressionLevel, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
    }

    ~StripEncoder()
    {
        if (m_ready) {
            deflateEnd(&m_stream);
        }
    }

    StripEncoder(const StripEncoder &) = delete;
    StripEncoder &operator=(const StripEncoder &) = delete;

    CompressedStrip encode(int strip)
    {
        CompressedStrip result;
        if (!m_ready) {
            return result;
        }
        const int rows = m_layout.rows(strip);
        paint(strip);
        const qsizetype lineBytes = m_format.scanlineBytes();
        m_raw.resize(size_t(lineBytes * rows));
        for (int row = 0; row < rows; ++row) {
            m_format.convert(reinterpret_cast<const QRgb *>(m_image.constScanLine(row)),
                             m_raw.data() + lineBytes * row);
        }
        result.rawBytes = qint64(m_raw.size());
        result.adler = adler32_z(adler32_z(0, nullptr, 0), m_raw.data(), m_raw.size());
        result.ok = deflateStrip(strip == m_layout.count() - 1, result.deflated);
        return result;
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

    bool deflateStrip(bool last, QByteArray &out)
    {
        if (deflateReset(&m_stream) != Z_OK) {
            return false;
        }
        // A sync flush leaves at most a few bytes beyond deflateBound(). The strip is deflated
        // into a buffer reused from strip to strip and only its few compressed bytes are kept:
        // a bound-sized array kept per strip would grow this thread's heap strip by strip,
        // and every such growth (an mprotect) interrupts all the other threads.
        m_deflated.resize(size_t(deflateBound(&m_stream, uLong(m_raw.size()))) + 64);
        m_stream.next_in = m_raw.data();
        m_stream.avail_in = uInt(m_raw.size());
        m_stream.next_out = m_deflated.data();
        m_stream.avail_out = uInt(m_deflated.size());
        const int status = deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done = last ? status == Z_STREAM_END
                               : status == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out > 0;
        out = QByteArray(reinterpret_cast<const char *>(m_deflated.data()),
                         qsizetype(m_deflated.size() - m_stream.avail_out));
        return done;
    }

    const StripLayout &m_layout;
    const StripDrawing &m_drawing;
    const RowFormat &m_format;
    QImage m_image;
    std::vector<uchar> m_raw;
    std::vector<Bytef> m_deflated;
    z_stream m_stream {};
    bool m_ready = false;
};

std::vector<CompressedStrip> encodeStrips(const StripLayout &layout, const StripDrawing &drawing,
                                          const RowFormat &format, int width, int threads)
{
    std::vector<CompressedStrip> strips(size_t(layout.count()));
    const int threadCount = qBound(1, threads, layout.count());
    // Every thread's buffers are made here and freed after the last thread is done: memory
    // unmapped while other threads run would interrupt every one of them.
    std::vector<std::unique_ptr<StripEncoder>> encoders;
    encoders.reserve(size_t(threadCount));
    for (int i = 0; i < threadCount; ++i) {
        encoders.push_back(std::make_unique<StripEncoder>(layout, drawing, format, width));
    }
    forEachInParallel(layout.count(), threadCount, [&](int worker, int strip) {
        strips[size_t(strip)] = encoders[size_t(worker)]->encode(strip);
    });
    return strips;
}

class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice &device)
        : m_device(device)
    {
    }

    bool raw(const QByteArray &bytes) { return m_device.write(bytes) == bytes.size(); }

    bool chunk(const char type[4], const QByteArray &data)
    {
        QByteArray head(8, Qt::Uninitialized);
        qToBigEndian(quint32(data.size()), head.data());
        std::copy(type, type + 4, head.data() + 4);
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef *>(head.constData() + 4), 4);
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size()));
        QByteArray tail(4, Qt::Uninitialized);
        qToBigEndian(quint32(crc), tail.data());
        return raw(head) && raw(data) && raw(tail);
    }

private:
    QIODevice &m_device;
};

QByteArray headerChunk(int width, qint64 height, const RowFormat &format)
{
    QByteArray data(13, '\0');
    qToBigEndian(quint32(width), data.data());
    qToBigEndian(quint32(height), data.data() + 4);
    data[8] = char(format.bitDepth());
    data[9] = char(format.isPalette() ? 3 : 2); // colour type: palette or RGB
    // compression 0, filter method 0, no interlace
    return data;
}

QByteArray paletteChunk(const RowFormat &format)
{
    QByteArray data;
    for (const QRgb colour : format.palette()) {
        data.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    return data;
}

// Only the format limits the picture: the strips need memory for a strip each, never for
// the whole of it. PNG keeps both dimensions below 2^31.
bool fitsOnePng(const PageGeometry &geometry)
{
    const qint64 largest = std::numeric_limits<qint32>::max();
    const qint64 height = geometry.height();
    return geometry.width > 0 && height > 0 && height <= largest;
}

// writePagePng() once the picture's geometry is known to fit.
PagePngStatus writeFittingPng(const TavroDocument &document, const PageGeometry &geometry,
                              QIODevice &device, const PngWriteOptions &options)
{
    const int width = geometry.width;
    const StripLayout layout = stripLayout(geometry);
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    const StripDrawing drawing(document, geometry, layout, options.page, threads);
    const RowFormat format(drawing.colours(), width, drawing.isSmooth());

    const std::vector<CompressedStrip> strips
        = encodeStrips(layout, drawing, format, width, threads);

    ChunkWriter writer(device);
    if (!writer.raw(QByteArray("\x89PNG\r\n\x1a\n", 8))
        || !writer.chunk("IHDR", headerChunk(width, geometry.height(), format))
        || (format.isPalette() && !writer.chunk("PLTE", paletteChunk(format)))) {
        return PagePngStatus::WriteFailed;
    }
    // The zlib header (deflate, 32 KiB window, default level), then every strip's deflate
    // data in its own IDAT chunk, then the Adler-32 of all scanlines.
    uLong adler = adler32_z(0, nullptr, 0);
    QByteArray zlibHeader("\x78\x9c", 2);
    for (size_t i = 0; i < strips.size(); ++i) {
        const CompressedStrip &strip = strips[i];
        if (!strip.ok) {
            return PagePngStatus::WriteFailed;
        }
        adler = adler32_combine64(adler, strip.adler, strip.rawBytes);
        QByteArray data = i == 0 ? zlibHeader + strip.deflated : strip.deflated;
        if (i + 1 == strips.size()) {
            QByteArray trailer(4, Qt::Uninitialized);
            qToBigEndian(quint32(adler), trailer.data());
            data += trailer;
        }
        if (!writer.chunk("IDAT", data)) {
            return PagePngStatus::WriteFailed;
        }
    }
    return writer.chunk("IEND", QByteArray()) ? PagePngStatus::Written : PagePngStatus::WriteFailed;
}

} // namespace

PagePngStatus writePagePng(const TavroDocument &document, int width, int charHeight,
                           QIODevice &device, const PngWriteOptions &options)
{
    const PageGeometry geometry = pageGeometry(document, width, charHeight, options.page);
    if (!fitsOnePng(geometry)) {
        return PagePngStatus::TooLarge;
    }
    return writeFittingPng(document, geometry, device, options);
}
