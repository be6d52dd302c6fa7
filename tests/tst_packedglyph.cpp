/*
 * Checks that a stroke glyph gives back exactly the points and connection bits it was set with,
 * whatever their size or number. One table of edge cases goes through the glyph in memory, then
 * through a page file and a single encoded record; a mixed page also goes through the decoder in
 * small pieces. Each stage compares values, and the encoded forms are also written again and
 * compared byte for byte. The last test compares pixels, since moving a glyph must not change its
 * picture.
 */
#include "pagecodec.h"
#include "pagefile.h"
#include "tavrochar.h"
#include "tavrodocument.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

const int Max = std::numeric_limits<int>::max();
const int Min = std::numeric_limits<int>::min();

// Sets a bit for each '1' and leaves it clear for any other character, the first character being
// bit 0: "011" gives three bits with 1 and 2 set.
QBitArray bitsOf(const QString &pattern)
{
    QBitArray bits(pattern.size());
    for (int i = 0; i < pattern.size(); ++i) {
        bits.setBit(i, pattern.at(i) == QLatin1Char('1'));
    }
    return bits;
}

// The number of bits need not match the number of points; the tests rely on both coming back as
// given.
TavroChar glyph(const QPolygon &points, const QBitArray &bits, int referenceHeight = 50)
{
    TavroChar c(referenceHeight);
    c.setStroke(points, bits);
    return c;
}

// The advance width as the glyph's box gives it, worked out here from the points.
int expectedWidth(const QPolygon &points, int referenceHeight, int h)
{
    if (points.isEmpty()) {
        return 0;
    }
    // The box is kept in 64 bits because its sides can exceed an int: from Min to Max, right -
    // left + 1 is 4294967296.
    qint64 left = points.first().x(), right = left, top = points.first().y(), bottom = top;
    for (const QPoint &p : points) {
        left = qMin<qint64>(left, p.x());
        right = qMax<qint64>(right, p.x());
        top = qMin<qint64>(top, p.y());
        bottom = qMax<qint64>(bottom, p.y());
    }
    // A glyph lower than its reference height is scaled by that height, a taller one by its own.
    // The points of the "narrow" row are 31 wide and 61 high, so with reference 50 and h = 24 the
    // width is 31 * 24 / 61 = 12, rounded down.
    const qint64 divisor = qMax(bottom - top + 1, qint64(referenceHeight));
    const qint64 width = (right - left + 1) * h / divisor;
    return int(qBound(qint64(Min), width, qint64(Max)));
}

// Canvas, pen and position are the same for every call, so two pictures can differ only through
// the glyph.
QImage drawn(const TavroChar &c)
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    c.draw(&painter, 5, 50, 40);
    return image;
}

// The sums are plain int additions, so the caller must choose a shift that keeps each coordinate
// within int.
QPolygon shifted(const QPolygon &points, QPoint by)
{
    QPolygon result;
    for (const QPoint &p : points) {
        result << p + by;
    }
    return result;
}

// The points depend only on n, stay within 0..299 by 0..199 and so fit 16 bits; 0 gives an empty
// polygon.
QPolygon manyPoints(int n)
{
    QPolygon points;
    for (int i = 0; i < n; ++i) {
        points << QPoint(i % 300, (i * 7) % 200);
    }
    return points;
}

} // namespace

class tst_PackedGlyph : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatWasSet_data();
    void keepsWhatWasSet();
    // Qt Test looks up a test's rows by its name with _data added, so this forwarding runs the
    // file test on the same table.
    void survivesTheFile_data() { keepsWhatWasSet_data(); }
    void survivesTheFile();
    void survivesAnyPieces_data();
    void survivesAnyPieces();
    void wideGlyphDrawsAsItsNarrowCopy_data();
    void wideGlyphDrawsAsItsNarrowCopy();
};

void tst_PackedGlyph::keepsWhatWasSet_data()
{
    QTest::addColumn<QPolygon>("points");
    QTest::addColumn<QBitArray>("bits");
    const QPolygon three({ QPoint(100, 40), QPoint(130, 40), QPoint(130, 100) });
    QTest::newRow("narrow") << three << bitsOf("011");
    QTest::newRow("16-bit edges") << QPolygon({ QPoint(-32768, 32767), QPoint(32767, -32768) })
                                  << bitsOf("01");
    // This row and the next each leave the signed 16-bit range by one, in a single coordinate:
    // 32768 in x, then -32769 in y.
    QTest::newRow("just past 16 bits")
        << QPolygon({ QPoint(0, 0), QPoint(32768, 5), QPoint(3, 9) }) << bitsOf("011");
    QTest::newRow("just below 16 bits")
        << QPolygon({ QPoint(0, -32769), QPoint(8, 5) }) << bitsOf("01");
    QTest::newRow("the ints' ends")
        << QPolygon({ QPoint(Min, Max), QPoint(Max, Min) }) << bitsOf("01");
    QTest::newRow("bits without points") << QPolygon() << bitsOf("10110");
    QTest::newRow("points without bits") << three << QBitArray();
    QTest::newRow("more bits than points") << three << bitsOf("0111111111011");
    QTest::newRow("a single point") << QPolygon({ QPoint(7, 7) }) << bitsOf("0");
    QTest::newRow("more points than 16 bits count") << manyPoints(70000) << QBitArray(70000, true);
    // 65536 is the first count that an unsigned 16-bit number cannot hold.
    QTest::newRow("more bits than 16 bits count") << three << QBitArray(65536, true);
}

void tst_PackedGlyph::keepsWhatWasSet()
{
    QFETCH(QPolygon, points);
    QFETCH(QBitArray, bits);
    const TavroChar c = glyph(points, bits);
    QCOMPARE(c.points(), points);
    QCOMPARE(c.connections(), bits);
    for (const int h : { 12, 24, 48 }) {
        QCOMPARE(c.width(h), expectedWidth(points, 50, h));
    }
    // A copy holds the same glyph, and a text character none.
    const TavroChar copy = c;
    QCOMPARE(copy.points(), points);
    TavroChar space(QStringLiteral(" "));
    space.setStroke(points, bits);
    QVERIFY(space.points().isEmpty());
    QVERIFY(space.connections().isEmpty());
}

void tst_PackedGlyph::survivesTheFile()
{
    QFETCH(QPolygon, points);
    QFETCH(QBitArray, bits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TavroDocument page;
    // Around other glyphs, so that the loaded one shares its block with them.
    const TavroChar before = glyph(QPolygon({ QPoint(1, 2), QPoint(3, 4) }), bitsOf("01"), 80);
    page.insertAt(0, before);
    // Reference height 120 against the neighbours' 80 makes a mix-up between glyphs show.
    page.insertAt(1, glyph(points, bits, 120));
    page.insertAt(2, before);
    const QString path = dir.filePath(QStringLiteral("1.tavro"));
    QVERIFY(savePageFile(page, path));

    TavroDocument loaded;
    QVERIFY(loadPageFile(loaded, path));
    QCOMPARE(loaded.count(), page.count());
    const TavroChar &c = loaded.at(1);
    QCOMPARE(c.kind(), int(TavroChar::Stroke));
    QCOMPARE(c.referenceHeight(), 120);
    QCOMPARE(c.points(), points);
    QCOMPARE(c.connections(), bits);
    QCOMPARE(loaded.at(2).points(), before.points());

    // Written again byte for byte.
    const QString again = dir.filePath(QStringLiteral("2.tavro"));
    QVERIFY(savePageFile(loaded, again));
    QFile first(path);
    QFile second(again);
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), first.readAll());

    // And as one record, where the glyph has a block of its own.
    QByteArray record;
    PageCodec::appendRecord(record, c);
    TavroChar read;
    const PageCodec::RecordRead outcome = PageCodec::decodeRecord(record, read);
    QCOMPARE(outcome.outcome, PageCodec::RecordRead::Read);
    // The record must be used up to its last byte, with nothing left over.
    QCOMPARE(outcome.consumed, record.size());
    QCOMPARE(read.points(), points);
    QCOMPARE(read.connections(), bits);
}

void tst_PackedGlyph::survivesAnyPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("a glyph and a bit") << 61;
    QTest::newRow("4 KiB") << 4096;
}

void tst_PackedGlyph::survivesAnyPieces()
{
    // A page fed in pieces, its values cut anywhere, reads as the whole does: a record cut
    // off by a piece is read again from its start, and takes no room twice.
    QFETCH(int, pieceSize);
    QList<TavroChar> page;
    for (int i = 0; i < 40; ++i) {
        // Point counts cycle through 0..8 and bit counts through 0..10, so they drift apart and
        // both include zero. The shift makes some coordinates negative.
        QPolygon points = shifted(manyPoints(i % 9), QPoint(i, -i));
        // Picks i = 5, 18 and 31. The glyph at 18 has no points, so those at 5 and 31 are the ones
        // moved past 16 bits.
        if (i % 13 == 5) {
            points = shifted(points, QPoint(50000, 0));
        }
        page.append(glyph(points, QBitArray(i % 11, i % 2 == 0), 20 + i));
        page.append(TavroChar(i % 3 == 0 ? QStringLiteral("\n") : QStringLiteral(" ")));
    }
    const QByteArray bytes = PageCodec::encode(page);
    PageDecoder decoder;
    QByteArray pending;
    qsizetype fed = 0;
    // The bytes that feed() reports as used leave the front of pending; the rest stays and is
    // joined by the next piece. The second argument counts the bytes not yet handed over, so it is
    // 0 with the last piece, which qMin cuts to what is left.
    while (!decoder.finished()) {
        const qsizetype piece = qMin(qsizetype(pieceSize), bytes.size() - fed);
        pending += bytes.mid(fed, piece);
        fed += piece;
        pending.remove(0, decoder.feed(pending, bytes.size() - fed));
    }
    const PageCodec::Decoded decoded = decoder.take();
    QVERIFY(decoded.result.isComplete());
    QCOMPARE(decoded.characters.size(), page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        const TavroChar &c = decoded.characters.at(i);
        QCOMPARE(c.kind(), page.at(i).kind());
        QCOMPARE(c.referenceHeight(), page.at(i).referenceHeight());
        QCOMPARE(c.points(), page.at(i).points());
        QCOMPARE(c.connections(), page.at(i).connections());
        QCOMPARE(c.text(), page.at(i).text());
    }
    QCOMPARE(PageCodec::encode(decoded.characters), bytes);
}

void tst_PackedGlyph::wideGlyphDrawsAsItsNarrowCopy_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::newRow("right") << QPoint(40000, 0);
    QTest::newRow("up") << QPoint(0, -50000);
    // The largest x becomes 2000000040, still below the int limit of 2147483647.
    QTest::newRow("far") << QPoint(2000000000, -2000000000);
}

void tst_PackedGlyph::wideGlyphDrawsAsItsNarrowCopy()
{
    // The drawing is relative to the glyph's box, so a glyph moved out of 16 bits draws
    // exactly as before.
    QFETCH(QPoint, by);
    const QPolygon points(
        { QPoint(10, 10), QPoint(40, 12), QPoint(35, 60), QPoint(12, 30), QPoint(20, 20) });
    const QBitArray bits = bitsOf("01101");
    const TavroChar narrow = glyph(points, bits);
    const TavroChar wide = glyph(shifted(points, by), bits);
    QCOMPARE(wide.width(40), narrow.width(40));
    const QImage picture = drawn(narrow);
    // Without this check, two blank pictures would pass the comparison below.
    QVERIFY(picture != drawn(TavroChar(50)));
    QCOMPARE(drawn(wide), picture);
}

QTEST_MAIN(tst_PackedGlyph)
#include "tst_packedglyph.moc"
