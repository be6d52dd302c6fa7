// A small PDF writer for the sheets: only what they use (lines, polylines, filled
// rectangles in a few opaque colours, and the footer in the standard Helvetica, which
// needs no embedded font), with every number a whole unit or a fixed decimal.

#include "pdfsheetwriter.h"

#include "sheetcanvas.h"
#include "sheetpainter.h"

#include <QIODevice>
#include <QThread>

#include <zlib.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// A sheet's drawing is cut into pieces of about this many bytes, at operator ends: enough
// pieces to keep every core busy on a long page, each large enough to compress well.
const size_t PieceBytes = 96 * 1024;
// The drawing is digits and a few operators: zlib's fast levels take it to a third of its
// size; the default level makes it a tenth smaller again in twice the time.
const int CompressionLevel = 3;
// Helvetica's digits are all 556 / 1000 of an em wide.
const qreal HelveticaDigitWidth = 0.556;

// Fixed numbers, because objects refer to these three before or without asking for them: the texts
// "1 0 R", "2 0 R" and "3 0 R" further down are these constants written out, and must change with
// them.
const int CatalogObject = 1;
const int PagesObject = 2;
const int FontObject = 3;

// The longest qint64 takes 20 characters, so the buffer cannot run out. std::to_chars ignores the
// locale, which keeps group separators out of the file, and adds no terminating zero, hence the
// append up to result.ptr.
void appendInt(std::string &out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A number with at most three decimals, no trailing zeros.
void appendReal(std::string &out, qreal value)
{
    // Rounding comes before the sign is looked at, so -0.0004 becomes "0" and not "-0".
    const qint64 thousandths = qRound64(value * 1000);
    if (thousandths < 0) {
        out += '-';
    }
    const qint64 magnitude = thousandths < 0 ? -thousandths : thousandths;
    appendInt(out, magnitude / 1000);
    qint64 fraction = magnitude % 1000;
    if (fraction != 0) {
        // Stripping zeros shortens the fraction, and the padding puts back the leading ones: 0.05
        // is 50 thousandths, cut to 5 with two digits left, so one '0' goes before it and the text
        // is "0.05".
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        out += '.';
        const std::string text = std::to_string(fraction);
        out.append(size_t(digits) - text.size(), '0');
        out += text;
    }
}

// Three components from 0 to 1, without the operator, which the caller adds. Alpha is dropped. A
// grey of 192 comes out as 0.753 three times.
void appendColour(std::string &out, QRgb colour)
{
    appendReal(out, qRed(colour) / 255.0);
    out += ' ';
    appendReal(out, qGreen(colour) / 255.0);
    out += ' ';
    appendReal(out, qBlue(colour) / 255.0);
}

// Compresses pieces into zlib streams, several at once.
std::vector<std::string> compressPieces(const std::vector<std::string> &pieces, int threads)
{
    // One slot for each piece, sized before any thread starts: a worker writes only the slot whose
    // index it drew from `next`, so the slots need no lock and the results keep the order of the
    // pieces, whichever finishes first.
    std::vector<std::string> compressed(pieces.size());
    std::atomic<size_t> next(0);
    std::atomic<bool> failed(false);
    const auto work = [&] {
        for (size_t i = next++; i < pieces.size(); i = next++) {
            const std::string &piece = pieces[i];
            // compressBound() gives the worst case, so the output always has room; compress2()
            // then sets `size` to the bytes used and the second resize cuts the string to them.
            uLongf size = compressBound(uLong(piece.size()));
            std::string &out = compressed[i];
            out.resize(size);
            if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                          reinterpret_cast<const Bytef *>(piece.data()), uLong(piece.size()),
                          CompressionLevel)
                != Z_OK) {
                failed = true;
            }
            out.resize(size);
        }
    };
    // The calling thread works too, so it starts one helper fewer than the count: 8 threads and 3
    // pieces make 2 helpers.
    const int count = int(qMin<size_t>(size_t(qMax(1, threads)), pieces.size()));
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread &helper : helpers) {
        helper.join();
    }
    // Read after the joins, when no worker can still set it. An empty result stands for failure;
    // the caller notices that its size differs from the number of pieces.
    if (failed) {
        compressed.clear();
    }
    return compressed;
}

// The file: objects written as they are made, each one's offset kept for the cross-reference
// table at the end.
class PdfFile
{
public:
    // Slots 0 to 3 exist from the start: entry 0 of a PDF's table is never a real object, and 1 to
    // 3 are the fixed ones. The first newObject() therefore returns 4.
    explicit PdfFile(QIODevice &device)
        : m_device(device)
        , m_offsets(FontObject + 1, 0)
    {
    }

    bool ok() const { return m_ok; }
    int newObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size()) - 1;
    }
    // After a failed or short write nothing more reaches the device, and m_ok stays false, so
    // callers may check ok() once after many writes. Offsets count from the first byte written
    // here, not from the device's position, so the file header has to go through this method too.
    void write(const char *data, size_t size)
    {
        if (m_ok && m_device.write(data, qint64(size)) != qint64(size)) {
            m_ok = false;
        }
        m_written += qint64(size);
    }
    void write(const std::string &text) { write(text.data(), text.size()); }
    void object(int number, const std::string &body)
    {
        m_offsets[size_t(number)] = m_written;
        std::string text;
        appendInt(text, number);
        text += " 0 obj\n";
        text += body;
        text += "\nendobj\n";
        write(text);
    }
    // The offset is noted before the object's first byte goes out. /Length counts the compressed
    // data alone, without the line break before "endstream".
    void stream(int number, const std::string &data)
    {
        m_offsets[size_t(number)] = m_written;
        std::string text;
        appendInt(text, number);
        text += " 0 obj\n<< /Length ";
        appendInt(text, qint64(data.size()));
        text += " /Filter /FlateDecode >>\nstream\n";
        write(text);
        write(data);
        write(std::string("\nendstream\nendobj\n"));
    }
    // Call it last, once every number handed out has its object: the table lists each slot from 1
    // on as in use at its noted offset.
    void finish()
    {
        const qint64 xref = m_written;
        std::string text = "xref\n0 ";
        appendInt(text, qint64(m_offsets.size()));
        text += "\n0000000000 65535 f \n";
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            char entry[24];
            // The format demands exactly 20 bytes an entry, which is why a space stands before the
            // line break: 10 digits, a space, 5 digits, a space, 'n', a space and the newline.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", (long long)m_offsets[i]);
            text += entry;
        }
        text += "trailer\n<< /Size ";
        appendInt(text, qint64(m_offsets.size()));
        text += " /Root 1 0 R >>\nstartxref\n";
        appendInt(text, xref);
        text += "\n%%EOF\n";
        write(text);
    }

private:
    QIODevice &m_device;
    std::vector<qint64> m_offsets;
    qint64 m_written = 0;
    bool m_ok = true;
};

// Turns drawing calls into PDF operators, gathered in m_pieces until endSheet() compresses and
// writes them. The m_has flags and the values beside them mirror the graphics state a viewer would
// have at this point of the drawing, so that colours and pens are written only when they change.
// The PdfFile is used from the calling thread alone; the compressing threads see nothing but
// strings.
class PdfCanvas : public SheetCanvas
{
public:
    PdfCanvas(PdfFile &file, bool withFont, int threads)
        : m_file(file)
        , m_withFont(withFont)
        , m_threads(threads)
    {
    }

    const std::vector<int> &pageObjects() const { return m_pageObjects; }

    bool beginSheet(const Sheet &sheet) override
    {
        m_sheet = sheet;
        // One piece is there from the start, so m_pieces.back() is valid and a sheet with nothing
        // drawn still gets a content stream.
        m_pieces.assign(1, std::string());
        m_pieces.back().reserve(PieceBytes + 4096);
        m_transformed = false;
        m_hasStroke = m_hasFill = m_hasPen = false;
        return m_file.ok();
    }

    bool endSheet() override
    {
        // Closes the "q" that begin() wrote, perhaps several pieces earlier; a viewer reads a
        // page's streams as one.
        if (m_transformed) {
            m_pieces.back() += "Q\n";
        }
        if (m_pieces.back().empty() && m_pieces.size() > 1) {
            m_pieces.pop_back();
        }
        const std::vector<std::string> compressed = compressPieces(m_pieces, m_threads);
        if (compressed.size() != m_pieces.size()) {
            return false;
        }
        // Streams are numbered and listed in drawing order, then the page that names them. A first
        // sheet of two pieces gives streams 4 and 5, the contents "[4 0 R 5 0 R ]" and page object
        // 6.
        std::string contents = "[";
        for (const std::string &piece : compressed) {
            const int number = m_file.newObject();
            m_file.stream(number, piece);
            appendInt(contents, number);
            contents += " 0 R ";
        }
        contents += ']';
        const int page = m_file.newObject();
        std::string body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendReal(body, m_sheet.size.width());
        body += ' ';
        appendReal(body, m_sheet.size.height());
        body += "] /Resources << ";
        if (m_withFont) {
            body += "/Font << /F1 3 0 R >> ";
        }
        body += ">> /Contents ";
        body += contents;
        body += " >>";
        m_file.object(page, body);
        m_pageObjects.push_back(page);
        m_pieces.clear();
        return m_file.ok();
    }

    void line(const QLine &line, QRgb colour) override
    {
        // begin() goes first in each drawing method: the colour and pen have to be set inside its
        // "q", or the flags would outlive a state that "Q" has undone.
        std::string &out = begin();
        setStroke(out, colour, TracePen());
        point(out, line.p1());
        out += "m ";
        point(out, line.p2());
        out += "l S\n";
        end();
    }

    void fill(const QRect &rect, QRgb colour) override
    {
        std::string &out = begin();
        setFill(out, colour);
        // Whole units are the centres of squares, so a rectangle's edge lies half a unit before
        // its first one: x 10, y 20, 3 wide and 2 high becomes "9.5 19.5 3 2 re f" and covers
        // columns 10 to 12.
        appendReal(out, rect.x() - 0.5);
        out += ' ';
        appendReal(out, rect.y() - 0.5);
        out += ' ';
        appendInt(out, rect.width());
        out += ' ';
        appendInt(out, rect.height());
        out += " re f\n";
        end();
    }

    void trace(const QPoint *points, int count, QRgb colour, const TracePen &pen) override
    {
        if (count < 1) {
            return;
        }
        bool dot = true;
        for (int i = 1; i < count && dot; ++i) {
            dot = points[i] == points[0];
        }
        // PDF strokes nothing for a path of one place unless its caps are round; the
        // picture shows the pixel.
        if (dot && !pen.round) {
            fill(QRect(points[0], QSize(1, 1)), colour);
            return;
        }
        std::string &out = begin();
        setStroke(out, colour, pen);
        point(out, points[0]);
        out += "m ";
        for (int i = 1; i < count; ++i) {
            point(out, points[i]);
            out += "l ";
        }
        // Only a round pen gets here with one point. A line back to the same place gives the
        // stroke a segment, whose round caps draw the dot.
        if (count == 1) {
            point(out, points[0]);
            out += "l ";
        }
        out += "S\n";
        end();
    }

    void footer(const QString &text, const QPointF &baselineCentre, qreal fontSize) override
    {
        // In PDF's own coordinates, y up, outside the text area's transform.
        std::string &out = m_pieces.back();
        if (m_transformed) {
            out += "Q\n";
            m_transformed = false;
        }
        // The graphics state comes back as it was before the transform.
        m_hasStroke = m_hasFill = m_hasPen = false;
        const QByteArray latin = text.toLatin1();
        // Centring needs the width beforehand, and this one holds for digits only. The number 12
        // at 9 points is 10.008 wide, so on A4 it starts at 297.638 - 5.004 = 292.634, with its
        // baseline 21.26 above the bottom edge.
        const qreal width = latin.size() * HelveticaDigitWidth * fontSize;
        out += "q BT /F1 ";
        appendReal(out, fontSize);
        out += " Tf 0.3 g ";
        appendReal(out, baselineCentre.x() - width / 2);
        out += ' ';
        appendReal(out, m_sheet.size.height() - baselineCentre.y());
        out += " Td (";
        for (const char c : latin) {
            // These three have a meaning of their own inside a PDF string in parentheses.
            if (c == '(' || c == ')' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        out += ") Tj ET Q\n";
    }

private:
    // The sheet's text area, y down, with whole units on the centres of the unit squares.
    std::string &begin()
    {
        std::string &out = m_pieces.back();
        if (!m_transformed) {
            // Flips y and moves the origin, once until the next "Q". A4 gives "1 0 0 -1 43.02
            // 798.87 cm": the margin of 42.52 plus half a unit from the left, and the same from
            // the top of 841.89.
            out += "q 1 0 0 -1 ";
            appendReal(out, m_sheet.origin.x() + 0.5);
            out += ' ';
            appendReal(out, m_sheet.size.height() - m_sheet.origin.y() - 0.5);
            out += " cm\n";
            m_transformed = true;
        }
        return out;
    }
    // Called after a complete operator, the only place where a cut is allowed. The flags stay as
    // they are, since the transform, colours and pen carry over into the next stream.
    void end()
    {
        if (m_pieces.back().size() >= PieceBytes) {
            m_pieces.emplace_back();
            m_pieces.back().reserve(PieceBytes + 4096);
        }
    }
    static void point(std::string &out, const QPoint &p)
    {
        appendInt(out, p.x());
        out += ' ';
        appendInt(out, p.y());
        out += ' ';
    }
    void setStroke(std::string &out, QRgb colour, const TracePen &pen)
    {
        if (!m_hasStroke || colour != m_stroke) {
            appendColour(out, colour);
            out += " RG\n";
            m_stroke = colour;
            m_hasStroke = true;
        }
        if (!m_hasPen || pen.width != m_pen.width || pen.round != m_pen.round) {
            // Bevelled joins: a one-unit pen's mitres would stick out past the picture's
            // pixels at sharp turns.
            appendInt(out, pen.width);
            // The square caps reach half the pen's width past each end, so a one-unit line from 0
            // to 9 covers ten units, as the picture's line covers ten pixels.
            out += pen.round ? " w 1 J 1 j\n" : " w 2 J 2 j\n";
            m_pen = pen;
            m_hasPen = true;
        }
    }
    void setFill(std::string &out, QRgb colour)
    {
        if (!m_hasFill || colour != m_fill) {
            appendColour(out, colour);
            out += " rg\n";
            m_fill = colour;
            m_hasFill = true;
        }
    }

    PdfFile &m_file;
    const bool m_withFont;
    const int m_threads;
    Sheet m_sheet;
    std::vector<std::string> m_pieces;
    std::vector<int> m_pageObjects;
    bool m_transformed = false;
    bool m_hasStroke = false;
    bool m_hasFill = false;
    bool m_hasPen = false;
    QRgb m_stroke = 0;
    QRgb m_fill = 0;
    TracePen m_pen;
};

} // namespace

bool writeSheetsPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                    QIODevice &device, QString &problem, const PdfWriteOptions &writeOptions)
{
    // The layout is checked before the first write, so pages that cannot be laid out leave the
    // device untouched; a later failure leaves what was already written.
    const SheetLayout layout(pages, options);
    if (!layout.problem().isEmpty()) {
        problem = layout.problem();
        return false;
    }
    const int threads
        = writeOptions.threads > 0 ? writeOptions.threads : qMax(1, QThread::idealThreadCount());
    PdfFile file(device);
    // The comment line of bytes above 127 is the customary sign that the file holds binary data.
    file.write(std::string("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    file.object(CatalogObject, "<< /Type /Catalog /Pages 2 0 R >>");
    file.object(FontObject,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                ">>");
    PdfCanvas canvas(file, layout.isPrint(), threads);
    if (!drawSheets(pages, layout, canvas) || !file.ok()) {
        problem = QStringLiteral("the PDF could not be written");
        return false;
    }
    // Written after the sheets because only now are the page objects' numbers known; the
    // cross-reference table lets object 2 stand behind those that refer to it. The order of the
    // kids is the order of the sheets.
    std::string kids = "<< /Type /Pages /Kids [";
    for (const int page : canvas.pageObjects()) {
        appendInt(kids, page);
        kids += " 0 R ";
    }
    kids += "] /Count ";
    appendInt(kids, qint64(canvas.pageObjects().size()));
    kids += " >>";
    file.object(PagesObject, kids);
    file.finish();
    if (!file.ok()) {
        problem = device.errorString().isEmpty() ? QStringLiteral("the PDF could not be written")
                                                 : device.errorString();
        return false;
    }
    return true;
}
