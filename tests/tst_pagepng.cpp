// The page picture's PNG and PDF writers (render/pagepng, render/pagepdf), on documents made
// here: every PNG is decoded by libpng as well as by Qt and must give the very pixels of
// renderPageImage(); PDF pages are checked by their sizes.

#include "pagegeometry.h"
#include "pageimage.h"
#include "pageoptions.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pageprimitives.h"
#include "pdftesting.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QBuffer>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <png.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Glyphs with spaces and line breaks among them, so that the page wraps and breaks.
TavroDocument writtenPage(int glyphs)
{
    TavroDocument document;
    for (int i = 0; i < glyphs; ++i) {
        const int j = i % 7;
        append(document,
               strokeGlyph(60,
                           { QPoint(10, 60), QPoint(20 + 4 * j, 10), QPoint(30 + 6 * j, 60),
                             QPoint(14, 40 - j), QPoint(26 + 5 * j, 40 - j) }));
        if (i % 11 == 10) {
            append(document, TavroChar(QStringLiteral("\n")));
        } else if (i % 4 == 3) {
            append(document, TavroChar(QStringLiteral(" ")));
        }
    }
    return document;
}

TavroDocument lineBreaks(int count)
{
    TavroDocument document;
    for (int i = 0; i < count; ++i) {
        append(document, TavroChar(QStringLiteral("\n")));
    }
    return document;
}

// What a damaged page may hold: points far outside any surface, a glyph wider than every
// picture, a glyph of no height.
TavroDocument oddPage()
{
    TavroDocument document = writtenPage(30);
    append(document,
           strokeGlyph(1,
                       { QPoint(std::numeric_limits<int>::min(), 5), QPoint(0, 0),
                         QPoint(std::numeric_limits<int>::max(), 9) }));
    append(document, strokeGlyph(40, { QPoint(0, 0), QPoint(5000, 40) }));
    append(document, strokeGlyph(0, { QPoint(0, 7), QPoint(30, 7) }));
    append(document, writtenPage(1).at(0));
    return document;
}

// The picture as libpng decodes the file, in Qt's 32-bit RGB.
QImage decodedByLibpng(const QByteArray &png)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size()))) {
        return QImage();
    }
    // B, G, R, A bytes are one little-endian 0xAARRGGBB: Qt's ARGB32.
    image.format = PNG_FORMAT_BGRA;
    QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (decoded.isNull()
        || !png_image_finish_read(&image, nullptr, decoded.bits(), decoded.bytesPerLine(),
                                  nullptr)) {
        png_image_free(&image);
        return QImage();
    }
    return decoded.convertToFormat(QImage::Format_RGB32);
}

// The lowest PNG bit depth whose palette holds the picture's colours.
int paletteDepth(const QImage &picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(row[x]);
        }
    }
    for (const int depth : { 1, 2, 4, 8 }) {
        if (colours.size() <= (1 << depth)) {
            return depth;
        }
    }
    return 0;
}

QByteArray pngOf(const TavroDocument &page, int width, int charHeight, int threads,
                 const PageOptions &options = PageOptions())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (writePagePng(page, width, charHeight, buffer, { threads, options })
        != PagePngStatus::Written) {
        return QByteArray();
    }
    return buffer.data();
}

// The colours the page's paint uses, white first, in the order it first uses them.
class ColoursInOrder : public PagePrimitiveSink
{
public:
    QList<QRgb> colours { qRgb(255, 255, 255) };

    void line(const QLine &, QRgb colour) override { add(colour); }
    void fill(const QRect &, QRgb colour) override { add(colour); }
    void trace(const QPointF *, int, QRgb colour, qreal) override { add(colour); }

private:
    void add(QRgb colour)
    {
        if (!colours.contains(colour)) {
            colours.append(colour);
        }
    }
};

// The colours of a PNG's PLTE chunk.
QList<QRgb> paletteOf(const QByteArray &png)
{
    QList<QRgb> colours;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "PLTE") {
            for (qsizetype i = 0; i + 2 < length; i += 3) {
                const char *rgb = png.constData() + at + 8 + i;
                colours.append(qRgb(uchar(rgb[0]), uchar(rgb[1]), uchar(rgb[2])));
            }
        }
        at += length + 12;
    }
    return colours;
}

// Decodes a PNG one row at a time into Qt's 32-bit RGB, so a picture larger than any one
// image can be checked strip by strip.
class PngRowReader
{
public:
    explicit PngRowReader(const QByteArray &png)
        : m_png(png)
    {
        m_read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        m_info = m_read != nullptr ? png_create_info_struct(m_read) : nullptr;
        if (m_info == nullptr || setjmp(png_jmpbuf(m_read))) {
            return;
        }
        png_set_read_fn(m_read, this, &PngRowReader::readBytes);
        png_read_info(m_read, m_info);
        png_set_palette_to_rgb(m_read);
        png_set_bgr(m_read);
        png_set_filler(m_read, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(m_read, m_info);
        m_width = int(png_get_image_width(m_read, m_info));
        m_height = qint64(png_get_image_height(m_read, m_info));
        m_ok = png_get_rowbytes(m_read, m_info) == png_size_t(m_width) * 4;
    }

    ~PngRowReader() { png_destroy_read_struct(&m_read, &m_info, nullptr); }

    bool ok() const { return m_ok; }
    int width() const { return m_width; }
    qint64 height() const { return m_height; }

    // The next row into `row`, width() pixels.
    bool next(QRgb *row)
    {
        if (!m_ok || setjmp(png_jmpbuf(m_read))) {
            return m_ok = false;
        }
        png_read_row(m_read, reinterpret_cast<png_bytep>(row), nullptr);
        return true;
    }

private:
    static void readBytes(png_structp read, png_bytep out, png_size_t count)
    {
        auto *self = static_cast<PngRowReader *>(png_get_io_ptr(read));
        if (qsizetype(count) > self->m_png.size() - self->m_offset) {
            png_error(read, "past the end");
        }
        std::memcpy(out, self->m_png.constData() + self->m_offset, count);
        self->m_offset += qsizetype(count);
    }

    const QByteArray &m_png;
    qsizetype m_offset = 0;
    png_structp m_read = nullptr;
    png_infop m_info = nullptr;
    int m_width = 0;
    qint64 m_height = 0;
    bool m_ok = false;
};

// Rows top .. top + rows - 1 of the exported picture, painted as renderPageImage() paints
// the whole of it.
QImage pictureBand(const TavroDocument &page, const PageGeometry &geometry, qint64 top, int rows)
{
    QImage band(geometry.width, rows, QImage::Format_RGB32);
    band.fill(Qt::white);
    QPainter painter(&band);
    painter.translate(0, -qreal(top));
    page.paintPage(&painter, 0, geometry.width, geometry.charHeight, geometry.spacing,
                   geometry.spacing);
    return band;
}

} // namespace

class tst_PagePng : public QObject
{
    Q_OBJECT

private slots:
    void decodesToThePicture_data();
    void decodesToThePicture();
    void paletteInTheOrderThePaintUsesIt_data();
    void paletteInTheOrderThePaintUsesIt();
    void decodesToThePictureWithOptions_data();
    void decodesToThePictureWithOptions();
    void longerThanOneImageDecodesToThePicture();
    void pdfSplitsBetweenLines_data();
    void pdfSplitsBetweenLines();
    void pdfOfSeveralPages();
};

void tst_PagePng::decodesToThePicture_data()
{
    QTest::addColumn<TavroDocument>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("charHeight");

    QTest::newRow("empty page") << TavroDocument() << 100 << 12;
    QTest::newRow("one glyph") << writtenPage(1) << 333 << 24;
    QTest::newRow("a few lines") << writtenPage(40) << 480 << 24;
    // Several strips: their edges fall between lines of every pitch.
    QTest::newRow("many lines, pitch 15") << writtenPage(3000) << 100 << 12;
    QTest::newRow("many lines, pitch 16") << writtenPage(1500) << 250 << 13;
    QTest::newRow("many lines, pitch 58") << writtenPage(2000) << 999 << 47;
    QTest::newRow("many lines, pitch 60") << writtenPage(2000) << 1000 << 48;
    QTest::newRow("a width not a multiple of 8") << writtenPage(300) << 101 << 20;
    QTest::newRow("only line breaks") << lineBreaks(500) << 640 << 30;
    QTest::newRow("damaged glyphs") << oddPage() << 120 << 40;
}

void tst_PagePng::decodesToThePicture()
{
    QFETCH(TavroDocument, page);
    QFETCH(int, width);
    QFETCH(int, charHeight);

    const QImage picture = renderPageImage(page, width, charHeight);
    QVERIFY(!picture.isNull());
    QByteArray qtFile;
    {
        QBuffer buffer(&qtFile);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }

    const QByteArray png = pngOf(page, width, charHeight, 1);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(png.at(24)), paletteDepth(picture));
    QCOMPARE(int(png.at(25)), 3);

    QCOMPARE(decodedByLibpng(png), picture);
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(picture.format()), picture);
    // Never larger than Qt's own writer makes the picture.
    QVERIFY2(png.size() <= qtFile.size(),
             qPrintable(QStringLiteral("%1 bytes, Qt's %2").arg(png.size()).arg(qtFile.size())));
    // Strips compressed on several threads join to the same file.
    QCOMPARE(pngOf(page, width, charHeight, 5), png);
}

void tst_PagePng::paletteInTheOrderThePaintUsesIt_data()
{
    QTest::addColumn<TavroDocument>("page");
    const TavroChar glyph = writtenPage(1).at(0);
    // Points that no connection joins draw nothing.
    const TavroChar unjoined
        = strokeGlyph(60, { QPoint(0, 0), QPoint(9, 9), QPoint(0, 9) }, { false, false, false });
    const TavroChar lineBreak(QStringLiteral("\n"));
    const TavroChar space(QStringLiteral(" "));
    QTest::newRow("empty page") << TavroDocument();
    QTest::newRow("a glyph first") << pageOf({ glyph, lineBreak, glyph });
    QTest::newRow("a line break first") << pageOf({ lineBreak, glyph });
    QTest::newRow("glyphs that draw nothing, then a break")
        << pageOf({ unjoined, space, unjoined, lineBreak, glyph });
    QTest::newRow("glyphs that draw nothing only") << pageOf({ unjoined, space, unjoined });
    QTest::newRow("spaces only") << pageOf({ space, space });
    QTest::newRow("damaged glyphs") << oddPage();
}

void tst_PagePng::paletteInTheOrderThePaintUsesIt()
{
    // The writer names the palette before it draws a strip, without walking the paint; it
    // must be the very list the paint would give, so the file keeps its bytes.
    QFETCH(TavroDocument, page);
    for (const int charHeight : { 12, 40 }) {
        ColoursInOrder used;
        drawPagePrimitives(page, pageGeometry(page, 120, charHeight), used);
        QCOMPARE(paletteOf(pngOf(page, 120, charHeight, 2)), used.colours);
    }
}

void tst_PagePng::decodesToThePictureWithOptions_data()
{
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("whole words") << true << false;
    QTest::newRow("smooth ink") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_PagePng::decodesToThePictureWithOptions()
{
    QFETCH(bool, wholeWords);
    QFETCH(bool, smooth);
    // Strips of several lines: smooth traces near a strip's edge are drawn in both strips.
    const TavroDocument page = writtenPage(1500);
    const PageOptions options { wholeWords, smooth };
    const QImage picture = renderPageImage(page, 250, 40, options);
    QVERIFY(!picture.isNull());
    QVERIFY(picture != renderPageImage(page, 250, 40));
    const QByteArray png = pngOf(page, 250, 40, 4, options);
    // Antialiased greys take an RGB file; whole words alone keep the palette.
    QCOMPARE(int(png.at(25)), smooth ? 2 : 3);
    const QImage decoded = decodedByLibpng(png);
    if (!smooth) {
        QCOMPARE(decoded, picture);
        return;
    }
    // Antialiasing a strip's rows gives the edges of the whole picture's to a few levels.
    QCOMPARE(decoded.size(), picture.size());
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            worst = qMax(worst, qAbs(qGray(decoded.pixel(x, y)) - qGray(picture.pixel(x, y))));
        }
    }
    QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
}

void tst_PagePng::longerThanOneImageDecodesToThePicture()
{
    // 48,000 lines at width 100 and height 12: more rows than one image may have, which
    // the strips write all the same.
    TavroDocument page;
    for (int i = 0; i < 64000; ++i) {
        append(page,
               i % 4 == 0
                   ? strokeGlyph(60, { QPoint(10, 60), QPoint(20 + i % 9, 10), QPoint(30, 60) })
                   : TavroChar(QStringLiteral("\n")));
    }
    const PageGeometry geometry = pageGeometry(page, 100, 12);
    QVERIFY(!fitsOneImage(geometry));
    QVERIFY(renderPageImage(page, 100, 12).isNull());

    const QByteArray png = pngOf(page, 100, 12, 4);
    PngRowReader reader(png);
    QVERIFY(reader.ok());
    QCOMPARE(reader.width(), 100);
    QCOMPARE(reader.height(), geometry.height());
    std::vector<QRgb> row(100);
    const int bandRows = 30000;
    for (qint64 top = 0; top < geometry.height(); top += bandRows) {
        const int rows = int(qMin<qint64>(bandRows, geometry.height() - top));
        const QImage band = pictureBand(page, geometry, top, rows);
        for (int y = 0; y < rows; ++y) {
            QVERIFY(reader.next(row.data()));
            const QRgb *expected = reinterpret_cast<const QRgb *>(band.constScanLine(y));
            if (!std::equal(row.begin(), row.end(), expected)) {
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(top + y)));
            }
        }
    }
}

void tst_PagePng::pdfSplitsBetweenLines_data()
{
    QTest::addColumn<int>("breaks");
    QTest::addColumn<int>("charHeight");
    QTest::addColumn<QList<int>>("heights");

    const auto repeated = [](int count, int height, int last) {
        QList<int> heights(count, height);
        heights.append(last);
        return heights;
    };
    QTest::newRow("fits one PDF page") << 238 << 48 << QList<int> { 239 * 60 };
    QTest::newRow("exactly one PDF page") << 239 << 48 << QList<int> { 14400 };
    QTest::newRow("one line more") << 240 << 48 << QList<int> { 14400, 60 };
    // 2,001 lines of 60 points: 120,060 points.
    QTest::newRow("2,000 line breaks") << 2000 << 48 << repeated(8, 14400, 81 * 60);
    // A pitch of 58 does not divide 14,400: 248 whole lines to a PDF page.
    QTest::newRow("pitch 58") << 600 << 47 << repeated(2, 248 * 58, 105 * 58);
}

void tst_PagePng::pdfSplitsBetweenLines()
{
    QFETCH(int, breaks);
    QFETCH(int, charHeight);
    QFETCH(QList<int>, heights);

    TavroDocument page = lineBreaks(breaks);
    append(page, writtenPage(1).at(0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString problem;
    QVERIFY2(writePagesPdf({ page }, 200, charHeight, buffer, problem), qPrintable(problem));

    QList<QSizeF> expected;
    for (const int height : heights) {
        expected.append(QSizeF(200, height));
    }
    QCOMPARE(pdfPageSizes(buffer.data()), expected);
}

void tst_PagePng::pdfOfSeveralPages()
{
    // Each page starts on a PDF page of its own, and only a tall one is split.
    const TavroDocument tall = lineBreaks(300);
    const TavroDocument small = writtenPage(5);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString problem;
    QVERIFY2(writePagesPdf({ small, tall, small }, 300, 48, buffer, problem), qPrintable(problem));

    const qreal smallHeight = pageGeometry(small, 300, 48).height();
    QCOMPARE(pdfPageSizes(buffer.data()),
             (QList<QSizeF> { QSizeF(300, smallHeight), QSizeF(300, 14400), QSizeF(300, 61 * 60),
                              QSizeF(300, smallHeight) }));
}

QTEST_GUILESS_MAIN(tst_PagePng)
#include "tst_pagepng.moc"
