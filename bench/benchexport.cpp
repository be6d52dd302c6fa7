/*
 * Measures exporting pages as PNG and PDF, as whole runs of tavro-export and as calls of the
 * writers in this process, next to reference ways of doing the same work. The pages and their
 * files are built once by exportInputs() and shared by the benchmarks. The zlib reference takes an
 * exported PNG apart with splitPng(), deflates its scanlines again on several threads, frames them
 * with chunk() and reads the result back to compare. The two PDF helpers return a byte count, or
 * -1 on failure, so they serve both the timings and the size ratios.
 */
#include "benchexport.h"

#include "benchpages.h"
#include "pagefile.h"
#include "pagegeometry.h"
#include "pageimage.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pageprimitives.h"
#include "tavrodocument.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const int ExportWidth = 1000;
const int ExportCharHeight = 40;

// Members are initialised in the order they are declared, and the later ones use the earlier: the
// paths need the folder, and ready needs the page and the paths. Moving one up would read a member
// that is not made yet.
struct ExportInputs
{
    QTemporaryDir folder;
    TavroDocument page = benchPageOfGlyphs(10000);
    QString largePath = folder.filePath(QStringLiteral("10000.tavro"));
    QString tinyPath = folder.filePath(QStringLiteral("10.tavro"));
    QString hugePath = folder.filePath(QStringLiteral("100000.tavro"));
    QString pngPath = folder.filePath(QStringLiteral("baseline.png"));
    // The chain stops at the first page that cannot be saved, so a true value means that all three
    // files exist.
    bool ready = folder.isValid() && savePageFile(page, largePath)
        && savePageFile(benchPageOfGlyphs(10), tinyPath)
        && savePageFile(benchPageOfGlyphs(100000), hugePath);
};

// Built on the first call and kept until the process ends, so the folder and its files outlast
// every benchmark. The benchmarks call it before their loops, which keeps the building out of the
// timing.
const ExportInputs &exportInputs()
{
    static const ExportInputs inputs;
    return inputs;
}

// Each iteration starts a new process, so the time includes its start and exit as well as the
// export. The picture goes next to the page, 10.tavro giving 10.tavro.png, and later iterations
// write to the same path.
void exportProcess(benchmark::State &state, const QString &pagePath)
{
    if (!exportInputs().ready) {
        state.SkipWithError("the benchmark pages cannot be written");
        return;
    }
    const QString out = pagePath + QLatin1String(".png");
    const QStringList arguments = { QStringLiteral("--width"),
                                    QString::number(ExportWidth),
                                    QStringLiteral("--char-height"),
                                    QString::number(ExportCharHeight),
                                    QStringLiteral("-o"),
                                    out,
                                    pagePath };
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral(TAVRO_EXPORT_PATH), arguments);
        // A process that never started also makes the wait return false, so it ends up here too.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            state.SkipWithError("tavro-export failed");
            return;
        }
    }
}

// What the best peer writes for the 10,000 glyphs.
const double PeerPdfBytes = 1.07e6;

// The page's lines and fills drawn one by one on a QPdfWriter's painter, a PDF page every
// MaximumPdfPageHeight rows of whole lines, as the PDF export drew them before.
class QPdfWriterSink : public PagePrimitiveSink
{
public:
    // The painter must already be active on the writer, since place() sets its transform at once.
    // The geometry is kept by reference and has to outlive the sink.
    QPdfWriterSink(QPdfWriter &writer, QPainter &painter, const PageGeometry &geometry)
        : m_writer(writer)
        , m_painter(painter)
        , m_geometry(geometry)
        , m_linesPerPage(linesPerPage(geometry))
    {
        place();
    }

    void line(const QLine &line, QRgb colour) override
    {
        // The lower end decides the page, so a line that crosses a page boundary is drawn on the
        // later page.
        moveTo(qMax(line.y1(), line.y2()));
        // The pen is set again only when the colour changes. The flag is needed because m_colour
        // starts as 0, which is also a valid colour: a first line of that colour would otherwise
        // be drawn without its pen.
        if (colour != m_colour || !m_hasPen) {
            m_painter.setPen(QPen(QColor(colour), 1));
            m_colour = colour;
            m_hasPen = true;
        }
        m_painter.drawLine(line);
    }

    void fill(const QRect &rect, QRgb colour) override
    {
        // QRect::bottom() is the last row inside the rectangle: one from row 0 with a height of 10
        // gives 9, so a fill that ends right at a page boundary stays on its page.
        moveTo(rect.bottom());
        m_painter.fillRect(rect, QColor(colour));
    }

    // Only smooth ink draws traces, and the export before drew none.
    void trace(const QPointF *, int, QRgb, qreal) override { }

    // At least one line, even when a single line is higher than the page limit; a result of 0
    // would make moveTo() divide by zero.
    static qint64 linesPerPage(const PageGeometry &geometry)
    {
        return qMax<qint64>(1, MaximumPdfPageHeight / geometry.pitch);
    }
    // The last page is only as high as the lines left for it: with 10 lines per page and 25 in
    // all, page 2 (counted from 0) gets min(10, 25 - 20) = 5.
    static QPageSize size(const PageGeometry &geometry, qint64 page)
    {
        const qint64 perPage = linesPerPage(geometry);
        const qint64 lines = qMin(perPage, geometry.lineCount - page * perPage);
        return QPageSize(QSizeF(geometry.width, qreal(lines * geometry.pitch)), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    }

private:
    void moveTo(qint64 row)
    {
        const qint64 pages = (m_geometry.lineCount + m_linesPerPage - 1) / m_linesPerPage;
        const qint64 page
            = qMin(qMax<qint64>(row, 0) / m_geometry.pitch / m_linesPerPage, pages - 1);
        // Goes page by page, so pages without any ink are still put out. The size is set before
        // newPage(), because it takes effect with the page started next.
        while (m_page < page) {
            ++m_page;
            m_writer.setPageSize(size(m_geometry, m_page));
            m_writer.newPage();
            place();
        }
    }
    void place()
    {
        // translate() adds to the transform in force, so the previous page's offset has to go
        // first. The new one brings the page's first row to the top, and the extra 0.5 puts whole
        // coordinates at the middle of their unit.
        m_painter.resetTransform();
        m_painter.translate(0.5, 0.5 - qreal(m_page * m_linesPerPage * m_geometry.pitch));
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    const PageGeometry &m_geometry;
    const qint64 m_linesPerPage;
    qint64 m_page = 0;
    QRgb m_colour = 0;
    bool m_hasPen = false;
};

qint64 drawIntoQPdfWriter(const TavroDocument &page)
{
    const PageGeometry geometry = pageGeometry(page, ExportWidth, ExportCharHeight);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // This block destroys the painter and the writer before the size is read, so the bytes
        // written as the document is finished are counted.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit of the painter is one point, which makes the geometry's
        // rows match the page sizes given in points.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // The first page starts with painter.begin(), so its size must be known by then.
        writer.setPageSize(QPdfWriterSink::size(geometry, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return -1;
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPdfWriterSink sink(writer, painter, geometry);
        drawPagePrimitives(page, geometry, sink);
        painter.end();
    }
    return bytes.size();
}

qint64 writeOwnPdf(const TavroDocument &page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString problem;
    if (!writePagesPdf({ page }, ExportWidth, ExportCharHeight, buffer, problem)) {
        return -1;
    }
    return bytes.size();
}

// The scanlines of a PNG (each with its filter byte) as its IDAT data inflates to, and the
// header and palette chunks that go before them; empty when the file is not one.
struct PngParts
{
    QByteArray head; // signature, IHDR, PLTE
    QByteArray scanlines;
    // Length of one row including its filter byte; stays 0 when no IHDR chunk was found.
    qsizetype scanlineBytes = 0;
};

// Walks the chunks, each made of a length, a type, the data and a CRC. The CRCs are passed over
// unchecked; damage to the pixel data shows when it is inflated, and then the result is empty.
PngParts splitPng(const QByteArray &png)
{
    PngParts parts;
    QByteArray deflated;
    qsizetype at = 8;
    // A chunk without data still takes 12 bytes: 4 each for length, type and CRC.
    while (at + 12 <= png.size()) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        // The IDAT chunks are pieces of one zlib stream, so they have to be joined before
        // inflating.
        if (type == "IDAT") {
            deflated += png.mid(at + 8, length);
        } else if (type != "IEND") {
            if (type == "IHDR") {
                const quint32 width = qFromBigEndian<quint32>(png.constData() + at + 8);
                const int depth = png.at(at + 16);
                // Counts one sample per pixel, as palette and greyscale pictures have, and rounds
                // the bits up to whole bytes: a width of 1000 at depth 4 gives 1 + 4007 / 8 = 501.
                parts.scanlineBytes = 1 + (qsizetype(width) * depth + 7) / 8;
            }
            parts.head += png.mid(at, length + 12);
        }
        at += length + 12;
    }
    parts.head.prepend(png.left(8));
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        return {};
    }
    QByteArray out(64 * 1024 * 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(deflated.data());
    stream.avail_in = uInt(deflated.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // The buffer doubles when it is full. The output pointer is worked out again on each pass,
        // because resizing may move the bytes.
        if (stream.total_out == uLong(out.size())) {
            out.resize(out.size() * 2);
        }
        stream.next_out = reinterpret_cast<Bytef *>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        status = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    // Only a complete stream with a matching Adler-32 ends in Z_STREAM_END; a truncated one stops
    // with an error when inflate() can make no more progress.
    if (status != Z_STREAM_END) {
        return {};
    }
    parts.scanlines = out;
    return parts;
}

// The length field counts the data alone, while the CRC covers the type and the data, hence its
// start at byte 4 and its 4 extra bytes. Empty data gives a valid chunk of 12 bytes.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(quint32(data.size()), bytes.data());
    std::copy(type, type + 4, bytes.data() + 4);
    bytes += data;
    const uLong crc = crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData() + 4),
                              size_t(data.size() + 4));
    QByteArray tail(4, Qt::Uninitialized);
    qToBigEndian(quint32(crc), tail.data());
    return bytes + tail;
}

// The PNG of a page at the export's size, written by tavro-export's own writer once.
PngParts exportedParts(const QString &pagePath)
{
    TavroDocument page;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!loadPageFile(page, pagePath)
        || writePagePng(page, ExportWidth, ExportCharHeight, buffer) != PagePngStatus::Written) {
        return {};
    }
    return splitPng(png);
}

// Deflates the scanlines in strips of 64 rows on every core, as zlib's Z_RLE at level 6 does
// them, with the Adler-32 of each strip, and writes them as the PNG's IDAT chunks (the first
// behind the zlib header, the last before the combined Adler-32) to a file that is synced
// to disk: what writing the picture costs when its pixels are already made. The file is a
// valid PNG of the same pixels, which is checked once after the timing.
void zlibFromPixels(benchmark::State &state, const QString &pagePath)
{
    if (!exportInputs().ready) {
        state.SkipWithError("the benchmark pages cannot be written");
        return;
    }
    const PngParts parts = exportedParts(pagePath);
    // A row must hold more than its filter byte; this also keeps the strip size below from being
    // 0, by which the next line divides.
    if (parts.scanlines.isEmpty() || parts.scanlineBytes <= 1) {
        state.SkipWithError("the exported PNG cannot be read back");
        return;
    }
    const qsizetype stripBytes = parts.scanlineBytes * 64;
    // Rounded up, so the last strip may be shorter: 1000 rows of 501 bytes make 16 strips, the
    // last with 40 rows.
    const int strips = int((parts.scanlines.size() + stripBytes - 1) / stripBytes);
    const int threads = qBound(1, QThread::idealThreadCount(), strips);
    std::vector<QByteArray> deflated(static_cast<size_t>(strips));
    std::vector<uLong> adlers(static_cast<size_t>(strips));
    // One output buffer per thread, kept across iterations so that its memory is reused.
    std::vector<std::vector<Bytef>> buffers(static_cast<size_t>(threads));
    for (auto _ : state) {
        std::atomic<int> next { 0 };
        const auto work = [&](int thread) {
            z_stream stream {};
            // The negative window size asks for raw deflate data without header or checksum, which
            // lets the strips be joined into one stream.
            deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_RLE);
            std::vector<Bytef> &out = buffers[size_t(thread)];
            // The atomic counter gives each strip to exactly one thread, so the threads write to
            // different elements of the two vectors and need no lock.
            for (int strip = next++; strip < strips; strip = next++) {
                const qsizetype from = strip * stripBytes;
                const qsizetype bytes = qMin(stripBytes, parts.scanlines.size() - from);
                const Bytef *in
                    = reinterpret_cast<const Bytef *>(parts.scanlines.constData() + from);
                adlers[size_t(strip)] = adler32_z(adler32_z(0, nullptr, 0), in, size_t(bytes));
                // Forgets the strip before, so no strip refers back to bytes of another and the
                // result does not depend on which thread takes which.
                deflateReset(&stream);
                // The single deflate() call must take the whole strip, so the buffer has room
                // beyond the bound for the flush marker.
                out.resize(size_t(deflateBound(&stream, uLong(bytes))) + 64);
                stream.next_in = const_cast<Bytef *>(in);
                stream.avail_in = uInt(bytes);
                stream.next_out = out.data();
                stream.avail_out = uInt(out.size());
                // A sync flush ends on a whole byte without closing the stream, so the next strip
                // can follow directly; only the last strip closes it.
                deflate(&stream, strip + 1 == strips ? Z_FINISH : Z_SYNC_FLUSH);
                deflated[size_t(strip)] = QByteArray(reinterpret_cast<const char *>(out.data()),
                                                     qsizetype(out.size() - stream.avail_out));
            }
            deflateEnd(&stream);
        };
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread does the work of thread 0 itself.
        for (int i = 1; i < threads; ++i) {
            pool.emplace_back(work, i);
        }
        work(0);
        for (std::thread &thread : pool) {
            thread.join();
        }
        uLong adler = adler32_z(0, nullptr, 0);
        for (int strip = 0; strip < strips; ++strip) {
            const qsizetype from = strip * stripBytes;
            // Combining depends on the order and on the length of each strip, so it runs from
            // first to last and gives the last strip its real size.
            adler = adler32_combine64(adler, adlers[size_t(strip)],
                                      qMin(stripBytes, parts.scanlines.size() - from));
        }
        QByteArray trailer(4, Qt::Uninitialized);
        qToBigEndian(quint32(adler), trailer.data());
        // With a single strip, front and back are the same array, which then gets both the header
        // and the checksum.
        deflated.front().prepend("\x78\x9c", 2);
        deflated.back().append(trailer);
        QSaveFile file(exportInputs().pngPath);
        bool written = file.open(QIODevice::WriteOnly) && file.write(parts.head) >= 0;
        for (size_t i = 0; i < deflated.size() && written; ++i) {
            written = file.write(chunk("IDAT", deflated[i])) >= 0;
        }
        // commit() puts the new file in place of the one from the iteration before; without it the
        // unfinished file is discarded.
        written = written && file.write(chunk("IEND", QByteArray())) >= 0 && file.commit();
        if (!written) {
            state.SkipWithError("the PNG was not written");
            return;
        }
    }
    QFile file(exportInputs().pngPath);
    // Looks at the last iteration's file. Inflating it also checks the combined Adler-32, as a
    // mismatch would leave the scanlines empty.
    if (!file.open(QIODevice::ReadOnly) || splitPng(file.readAll()).scanlines != parts.scanlines) {
        state.SkipWithError("the PNG written does not hold the exported picture");
    }
}

} // namespace

void exportProcess100000Glyphs(benchmark::State &state)
{
    exportProcess(state, exportInputs().hugePath);
}

void exportZlib100000Glyphs(benchmark::State &state)
{
    zlibFromPixels(state, exportInputs().hugePath);
}

void exportZlib10000Glyphs(benchmark::State &state)
{
    zlibFromPixels(state, exportInputs().largePath);
}

void exportProcess10000Glyphs(benchmark::State &state)
{
    exportProcess(state, exportInputs().largePath);
}

void exportProcess10Glyphs(benchmark::State &state)
{
    exportProcess(state, exportInputs().tinyPath);
}

void exportWritePng(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    // Kept outside the loop, so later iterations write over memory already there and the size can
    // be reported at the end.
    QByteArray bytes;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (writePagePng(page, ExportWidth, ExportCharHeight, buffer) != PagePngStatus::Written) {
            state.SkipWithError("the PNG was not written");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}

void exportPaintPicture(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    // The picture's memory is made once: only the fill and the paint are timed.
    QImage picture = renderPageImage(page, ExportWidth, ExportCharHeight);
    // Used between characters and between lines alike: 40 / 4 = 10.
    const int spacing = ExportCharHeight / 4;
    for (auto _ : state) {
        // Clears the ink of the iteration before. The painter ends with each iteration, so none is
        // active on the picture here.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        page.paintPage(&painter, 0, ExportWidth, ExportCharHeight, spacing, spacing);
    }
}

void exportWritePdf(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    for (auto _ : state) {
        if (writeOwnPdf(page) < 0) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
}

void exportQPdfWriter(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    for (auto _ : state) {
        if (drawIntoQPdfWriter(page) < 0) {
            state.SkipWithError("the QPdfWriter did not start");
            return;
        }
    }
}

// Below 1 means a smaller file than the peer's: 535,000 bytes would give 0.5.
std::optional<double> pdfSizeToPeer()
{
    const qint64 bytes = writeOwnPdf(exportInputs().page);
    return bytes < 0 ? std::nullopt : std::optional<double>(bytes / PeerPdfBytes);
}

std::optional<double> pdfSizeToQPdfWriter()
{
    const qint64 own = writeOwnPdf(exportInputs().page);
    const qint64 theirs = drawIntoQPdfWriter(exportInputs().page);
    // A size of 0 is refused only for the QPdfWriter file, as it is the divisor.
    if (own < 0 || theirs <= 0) {
        return std::nullopt;
    }
    return double(own) / double(theirs);
}
