#include "pagepdf.h"

#include "pagegeometry.h"
#include "pageprimitives.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <limits>

namespace {

// Whole lines of one page spread over PDF pages.
struct PdfPageSplit
{
    PageGeometry geometry;
    qint64 linesPerPdfPage = 1;

    qint64 pdfPageCount() const
    {
        return (geometry.lineCount + linesPerPdfPage - 1) / linesPerPdfPage;
    }
    qint64 top(qint64 pdfPage) const { return pdfPage * linesPerPdfPage * geometry.pitch; }
    QPageSize size(qint64 pdfPage) const
    {
        const qint64 lines = qMin(linesPerPdfPage, geometry.lineCount - pdfPage * linesPerPdfPage);
        return QPageSize(QSizeF(geometry.width, qreal(lines * geometry.pitch)), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    }
    // The PDF page a primitive whose lowest row is `row` belongs on: every line and fill of
    // the page paint ends on a row of its own text line.
    qint64 pdfPageOfRow(qint64 row) const
    {
        const qint64 line = qMax<qint64>(row, 0) / geometry.pitch;
        return qMin(line / linesPerPdfPage, pdfPageCount() - 1);
    }
};

PdfPageSplit splitPage(const TavroDocument &page, int width, int charHeight)
{
    PdfPageSplit split;
    split.geometry = pageGeometry(page, width, charHeight);
    split.linesPerPdfPage = qMax<qint64>(1, MaximumPdfPageHeight / split.geometry.pitch);
    return split;
}

// Draws one page's primitives on the PDF painter, starting a new PDF page whenever the
// drawing reaches the next one; the page paint draws line by line, top to bottom.
class PdfPageSink : public PagePrimitiveSink
{
public:
    PdfPageSink(QPdfWriter &writer, QPainter &painter, const PdfPageSplit &split)
        : m_writer(writer)
        , m_painter(painter)
        , m_split(split)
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

    // Starts the PDF pages that hold no drawing at the end of the page, if any.
    void finish() { advanceTo(m_split.pdfPageCount() - 1); }

private:
    void moveTo(qint64 row) { advanceTo(m_split.pdfPageOfRow(row)); }

    void advanceTo(qint64 pdfPage)
    {
        while (m_pdfPage < pdfPage) {
            ++m_pdfPage;
            m_writer.setPageSize(m_split.size(m_pdfPage));
            m_writer.newPage();
            place();
        }
    }

    // A one-unit line through integer coordinates would straddle two rows of the picture;
    // half a unit down and right puts it on the row the PNG gives it.
    void place()
    {
        m_painter.resetTransform();
        m_painter.translate(0.5, 0.5 - qreal(m_split.top(m_pdfPage)));
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    const PdfPageSplit &m_split;
    qint64 m_pdfPage = 0;
    QRgb m_colour = 0;
    bool m_hasPen = false;
};

} // namespace

bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight, QIODevice &device,
                   QString &problem)
{
    QList<PdfPageSplit> splits;
    splits.reserve(pages.size());
    for (const TavroDocument &page : pages) {
        const PdfPageSplit split = splitPage(page, width, charHeight);
        // The page paint places lines by int rows.
        if (width <= 0 || split.geometry.height() > std::numeric_limits<int>::max()) {
            problem = QStringLiteral("a page is too long for a PDF");
            return false;
        }
        splits.append(split);
    }
    if (splits.isEmpty()) {
        problem = QStringLiteral("no page to write");
        return false;
    }

    // At 72 dots per inch one device unit is one point: a pixel of the flow.
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("Tavro"));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setPageSize(splits.constFirst().size(0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        problem = QStringLiteral("no PDF painter");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(splits.at(i).size(0));
            writer.newPage();
        }
        PdfPageSink sink(writer, painter, splits.at(i));
        drawPagePrimitives(pages.at(i), splits.at(i).geometry, sink);
        sink.finish();
    }
    painter.end();
    return true;
}
