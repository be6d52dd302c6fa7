// The page picture's PNG and PDF writers (render/pagepng, render/pagepdf), on documents made
// here: every PNG is decoded by libpng as well as by Qt and must give the very pixels of
// renderPageImage(); PDF pages are checked by their sizes.

#include "pagegeometry.h"
#include "pageimage.h"
#include "pageoptions.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pdftesting.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QBuffer>
#include <QSet>
#include <QTest>

#include <png.h>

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

} // namespace

class tst_PagePng : public QObject
{
    Q_OBJECT

private slots:
    void decodesToThePicture_data();
    void decodesToThePicture();
    void decodesToThePictureWithOptions_data();
    void decodesToThePictureWithOptions();
    void tooLargeWritesNothing();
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

void tst_PagePng::tooLargeWritesNothing()
{
    // 3,000 line breaks at 1000 x 48: 180,000 rows of four bytes a pixel, over the limit.
    const TavroDocument page = lineBreaks(3000);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(writePagePng(page, 1000, 48, buffer), PagePngStatus::TooLarge);
    QCOMPARE(buffer.size(), 0);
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
