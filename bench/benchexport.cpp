#include "benchexport.h"

#include "benchpages.h"
#include "pagegeometry.h"
#include "pagefile.h"
#include "pageimage.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pageprimitives.h"
#include "tavrodocument.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const int ExportWidth = 1000;
const int ExportCharHeight = 40;

struct ExportInputs
{
    QTemporaryDir folder;
    TavroDocument page = benchPageOfGlyphs(10000);
    QString largePath = folder.filePath(QStringLiteral("10000.tavro"));
    QString tinyPath = folder.filePath(QStringLiteral("10.tavro"));
    bool ready = folder.isValid() && savePageFile(page, largePath)
        && savePageFile(benchPageOfGlyphs(10), tinyPath);
};

const ExportInputs &exportInputs()
{
    static const ExportInputs inputs;
    return inputs;
}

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
        moveTo(qMax(line.y1(), line.y2()));
        if (colour != m_colour || !m_hasPen) {
            m_painter.setPen(QPen(QColor(colour), 1));
            m_colour = colour;
            m_hasPen = true;
        }
        m_painter.drawLine(line);
    }

    void fill(const QRect &rect, QRgb colour) override
    {
        moveTo(rect.bottom());
        m_painter.fillRect(rect, QColor(colour));
    }

    // Only smooth ink draws traces, and the export before drew none.
    void trace(const QPolygonF &, QRgb, qreal) override { }

    static qint64 linesPerPage(const PageGeometry &geometry)
    {
        return qMax<qint64>(1, MaximumPdfPageHeight / geometry.pitch);
    }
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
        while (m_page < page) {
            ++m_page;
            m_writer.setPageSize(size(m_geometry, m_page));
            m_writer.newPage();
            place();
        }
    }
    void place()
    {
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
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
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

} // namespace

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
    const int spacing = ExportCharHeight / 4;
    for (auto _ : state) {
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

std::optional<double> pdfSizeToPeer()
{
    const qint64 bytes = writeOwnPdf(exportInputs().page);
    return bytes < 0 ? std::nullopt : std::optional<double>(bytes / PeerPdfBytes);
}

std::optional<double> pdfSizeToQPdfWriter()
{
    const qint64 own = writeOwnPdf(exportInputs().page);
    const qint64 theirs = drawIntoQPdfWriter(exportInputs().page);
    if (own < 0 || theirs <= 0) {
        return std::nullopt;
    }
    return double(own) / double(theirs);
}
