/*
 * Checks how wide a character comes out at a given height and which pixels it paints, using small
 * images compared pixel by pixel. Data tables feed the width, odd-height, invisible and malformed
 * cases, while the remaining tests draw one fixed character each. Most drawing goes through one
 * helper that paints on a white 40 x 40 image, and a second helper collects the pixels that
 * changed. Tests that also check the painter's pen afterwards keep their own painter instead. No
 * state passes from one test to another.
 */
#include "tavrochar.h"
#include "testbuilders.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

namespace {

// Colours tell the source of a pixel: strokes of a glyph take the painter's black pen, while the
// line break and the end marker come out blue whatever pen was set.
const QRgb White = qRgb(255, 255, 255);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Black = qRgb(0, 0, 0);

// The three-point glyph of the worked example: box 31 x 61, reference height 50.
TavroChar workedGlyph()
{
    // The arguments are the reference height, the points, and one bit per point: a set bit joins
    // the point to the one before it, a clear bit starts a new trace.
    return strokeGlyph(50, QPolygon({ QPoint(100, 40), QPoint(130, 40), QPoint(130, 100) }),
                       { false, true, true });
}

// Format_RGB32 reads back as opaque pixels, so they compare exactly with the qRgb constants. The
// fill is needed because a new QImage holds undefined data.
QImage whiteImage(int width = 40, int height = 40)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

// Draws c at (x, y) with a black pen and returns the picture.
QImage drawn(const TavroChar &c, int x, int y, int h, QSize size = QSize(40, 40))
{
    QImage image = whiteImage(size.width(), size.height());
    QPainter painter(&image);
    // Antialiasing is off by default in QPainter, so a one-pixel pen leaves full-colour pixels and
    // no blended shades that would break the exact comparisons.
    painter.setPen(QPen(Qt::black, 1));
    c.draw(&painter, x, y, h);
    return image;
}

// The pixels of image that are not white.
QList<QPoint> inkedPixels(const QImage &image)
{
    // Relies on the white background of whiteImage: a pixel painted white would go unnoticed.
    QList<QPoint> inked;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != White) {
                inked << QPoint(x, y);
            }
        }
    }
    return inked;
}

} // namespace

// Test table cells travel through Qt's metatype system, which this makes TavroChar known to. It
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TavroChar)

class tst_CharMetrics : public QObject
{
    Q_OBJECT

private slots:
    void width_data();
    void width();
    void lineBreakArrow();
    void lineBreakBarbAtOddHeights_data();
    void lineBreakBarbAtOddHeights();
    void endMarkerBlock();
    void workedGlyphMapsItsPoints();
    void clearBitStartsANewTrace();
    void invisibleCharactersDrawNothing_data();
    void invisibleCharactersDrawNothing();
    void hostileGlyphsAreSafe_data();
    void hostileGlyphsAreSafe();
};

// For glyphs the expected width is box width * h / the larger of box height and reference height,
// in whole numbers rounded down. Box sides count both end points, so a single point has a box of 1
// x 1.
void tst_CharMetrics::width_data()
{
    QTest::addColumn<TavroChar>("character");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("width");

    // The box height 61 exceeds the reference height 50, so the width is 31 * 24 / 61 = 12.
    QTest::newRow("worked glyph") << workedGlyph() << 24 << 12;
    // Box no taller than the reference height: divided by the reference height.
    QTest::newRow("small mark keeps its size")
        << strokeGlyph(100, QPolygon({ QPoint(0, 0), QPoint(49, 9) }), { false, true }) << 24 << 12;
    // Taller than its reference height: divided by its own box height.
    QTest::newRow("tall glyph fills the height")
        << strokeGlyph(10, QPolygon({ QPoint(0, 0), QPoint(47, 95) }), { false, true }) << 24 << 12;
    // 1 * 24 / 100 rounds down to 0, whereas the next row gives 1 * 24 / 1 = 24: a lone point can
    // be as wide as a full cell or take no width.
    QTest::newRow("single point, D > h")
        << strokeGlyph(100, QPolygon({ QPoint(5, 5) }), { false }) << 24 << 0;
    QTest::newRow("single point, D < h")
        << strokeGlyph(1, QPolygon({ QPoint(5, 5) }), { false }) << 24 << 24;
    QTest::newRow("thin vertical glyph")
        << strokeGlyph(30, QPolygon({ QPoint(3, 0), QPoint(3, 29) }), { false, true }) << 24 << 0;
    // These three are half the height wide whatever they hold, rounded down, so 25 gives 12 just
    // as 24 does.
    QTest::newRow("space") << TavroChar(QStringLiteral(" ")) << 24 << 12;
    QTest::newRow("line break") << TavroChar(QStringLiteral("\n")) << 24 << 12;
    QTest::newRow("end marker") << TavroChar(QStringLiteral("")) << 24 << 12;
    QTest::newRow("space at 25") << TavroChar(QStringLiteral(" ")) << 25 << 12;
    QTest::newRow("line break at 25") << TavroChar(QStringLiteral("\n")) << 25 << 12;
    QTest::newRow("end marker at 25") << TavroChar(QStringLiteral("")) << 25 << 12;
    QTest::newRow("other text") << TavroChar(QStringLiteral("a")) << 24 << 0;
    QTest::newRow("null text") << TavroChar(QString()) << 24 << 0;
    QTest::newRow("unknown kind") << TavroChar() << 24 << 0;
    // Without points there is no box to measure. The width must be 0 for any reference height, and
    // a reference height of 0 must not lead to a division by zero.
    QTest::newRow("no points, reference 0") << TavroChar(0) << 24 << 0;
    QTest::newRow("no points, negative reference") << TavroChar(-7) << 24 << 0;
    QTest::newRow("no points, positive reference") << TavroChar(50) << 24 << 0;
}

void tst_CharMetrics::width()
{
    QFETCH(TavroChar, character);
    QFETCH(int, h);
    QFETCH(int, width);
    QCOMPARE(character.width(h), width);
}

void tst_CharMetrics::lineBreakArrow()
{
    // h = 24: w = 12, a = 5; upright (11, 5)-(11, 27), foot (0, 27)-(11, 27),
    // barb (0, 27)-(5, 24).
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    TavroChar(QStringLiteral("\n")).draw(&painter, 0, 29, 24);
    QCOMPARE(painter.pen().color(), QColor(0, 0, 255)); // the pen stays set
    // The pen is read before this, since an ended painter no longer has one to report; the image
    // is read after it, once painting is complete.
    painter.end();

    for (int y = 5; y <= 27; ++y) {
        QCOMPARE(image.pixel(11, y), Blue);
    }
    for (int x = 0; x <= 11; ++x) {
        QCOMPARE(image.pixel(x, 27), Blue);
    }
    QCOMPARE(image.pixel(5, 24), Blue);
    // The loops above prove that the strokes are present; this one proves that nothing else is.
    // The barb is slanted, so it is held to its bounding box and not to exact pixels.
    for (const QPoint &p : inkedPixels(image)) {
        QCOMPARE(image.pixel(p), Blue);
        const bool onUpright = p.x() == 11 && p.y() >= 5 && p.y() <= 27;
        const bool onFoot = p.y() == 27 && p.x() <= 11;
        const bool onBarb = p.x() <= 5 && p.y() >= 24 && p.y() <= 27;
        QVERIFY2(onUpright || onFoot || onBarb,
                 qPrintable(QStringLiteral("stray pixel %1,%2").arg(p.x()).arg(p.y())));
    }
    // The pixels just past the arrow's top row, y - h = 5, and its last column, w - 1 = 11.
    QCOMPARE(image.pixel(11, 4), White);
    QCOMPARE(image.pixel(12, 27), White);
}

void tst_CharMetrics::lineBreakBarbAtOddHeights_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<QPoint>("barbEnd");

    QTest::newRow("h = 25") << 25 << QPoint(5, 5);
    // With y = 35 the foot is on row 33, and the barb's end, 2 above y, falls on that same row.
    QTest::newRow("h = 12, on the foot") << 12 << QPoint(2, 2);
}

void tst_CharMetrics::lineBreakBarbAtOddHeights()
{
    QFETCH(int, h);
    QFETCH(QPoint, barbEnd);

    // The margin of 3 on the left makes a pixel drawn before x visible to the check, which at x =
    // 0 would be clipped away.
    const int x = 3;
    const int y = 35;
    const QImage image = drawn(TavroChar(QStringLiteral("\n")), x, y, h);
    QCOMPARE(image.pixel(x + barbEnd.x(), y - barbEnd.y()), Blue);
    // Nothing of the barb lies left of x or below the foot.
    for (const QPoint &p : inkedPixels(image)) {
        QVERIFY(p.x() >= x && p.x() <= x + h / 2 - 1);
        QVERIFY(p.y() >= y - h && p.y() <= y - 2);
    }
}

void tst_CharMetrics::endMarkerBlock()
{
    QImage image = whiteImage();
    QPainter painter(&image);
    const QPen pen(Qt::green, 1);
    painter.setPen(pen);
    TavroChar(QStringLiteral("")).draw(&painter, 0, 29, 24);
    QCOMPARE(painter.pen(), pen); // the block changes no pen
    painter.end();

    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The block is 12 x 24 pixels and ends on row 28, one above the y it is drawn at,
            // while a glyph's lowest point lands on y itself.
            const bool inBlock = x <= 11 && y >= 5 && y <= 28;
            QCOMPARE(image.pixel(x, y), inBlock ? Blue : White);
        }
    }
}

// Offsets from the box's corner scale by 24 / 61, rounded down: 30 becomes 11 and 60 becomes 23.
// The lowest point sits on y = 29, which puts the top at 29 - 23 = 6.
void tst_CharMetrics::workedGlyphMapsItsPoints()
{
    // The points map to (0, 6), (11, 6) and (11, 29).
    const QImage image = drawn(workedGlyph(), 0, 29, 24);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool onTop = y == 6 && x <= 11;
            const bool onRight = x == 11 && y >= 6 && y <= 29;
            QCOMPARE(image.pixel(x, y), onTop || onRight ? Black : White);
        }
    }
}

// The box height equals the reference height and h, all 24, so points keep their offsets: rows 0
// and 23 land on 7 and 30, columns 0 and 10 on 2 and 12.
void tst_CharMetrics::clearBitStartsANewTrace()
{
    // Two traces: a stroke along the top, then one along the bottom, not joined.
    const TavroChar twoTraces
        = strokeGlyph(24, QPolygon({ QPoint(0, 0), QPoint(10, 0), QPoint(0, 23), QPoint(10, 23) }),
                      { false, true, false, true });
    const QImage image = drawn(twoTraces, 2, 30, 24);
    QCOMPARE(image.pixel(2, 7), Black);
    QCOMPARE(image.pixel(12, 7), Black);
    QCOMPARE(image.pixel(2, 30), Black);
    QCOMPARE(image.pixel(12, 30), Black);
    // No diagonal from (12, 7) down to (2, 30).
    QCOMPARE(image.pixel(7, 18), White);
    // Two strokes of 11 pixels each; a joining line would raise the count even if it missed the
    // pixel checked above.
    QCOMPARE(inkedPixels(image).size(), 22);
}

void tst_CharMetrics::invisibleCharactersDrawNothing_data()
{
    QTest::addColumn<TavroChar>("character");

    QTest::newRow("space") << TavroChar(QStringLiteral(" "));
    QTest::newRow("other text") << TavroChar(QStringLiteral("x"));
    QTest::newRow("null text") << TavroChar(QString());
    QTest::newRow("unknown kind") << TavroChar();
    // This glyph is 24 wide by the width rule yet paints nothing: ink needs a set bit that joins
    // two points.
    QTest::newRow("single point") << strokeGlyph(1, QPolygon({ QPoint(3, 3) }), { false });
    QTest::newRow("no points") << TavroChar(0);
    QTest::newRow("bits all clear")
        << strokeGlyph(24, QPolygon({ QPoint(0, 0), QPoint(10, 10) }), { false, false });
}

void tst_CharMetrics::invisibleCharactersDrawNothing()
{
    QFETCH(TavroChar, character);
    QVERIFY(inkedPixels(drawn(character, 5, 30, 24)).isEmpty());
}

void tst_CharMetrics::hostileGlyphsAreSafe_data()
{
    QTest::addColumn<TavroChar>("character");
    QTest::addColumn<int>("width");

    // Corners at both int limits give box sides of 2^32, which do not fit in an int. Height and
    // width then cancel out to 24, but the flat glyph works out at 2^32 * 24 and must be held at
    // the largest int.
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    QTest::newRow("extreme corners")
        << strokeGlyph(1, QPolygon({ QPoint(small, small), QPoint(big, big) }), { false, true })
        << 24;
    QTest::newRow("extreme width, flat")
        << strokeGlyph(1, QPolygon({ QPoint(small, 0), QPoint(big, 0) }), { false, true }) << big;
    // Any box is taller than a negative reference height, so the box's own height divides: 24 * 24
    // / 24 = 24.
    QTest::newRow("negative reference height")
        << strokeGlyph(-1000, QPolygon({ QPoint(0, 0), QPoint(23, 23) }), { false, true }) << 24;
    // The third point has no bit of its own, and in the next row bits outnumber points and the
    // first one is set with no earlier point to join. Neither may change the width or lead drawing
    // outside the cell.
    QTest::newRow("fewer bits than points") << strokeGlyph(
        24, QPolygon({ QPoint(0, 0), QPoint(23, 0), QPoint(23, 23) }), { false, true })
                                            << 24;
    QTest::newRow("more bits than points")
        << strokeGlyph(24, QPolygon({ QPoint(0, 0), QPoint(23, 23) }), { true, true, true, true })
        << 24;
}

void tst_CharMetrics::hostileGlyphsAreSafe()
{
    QFETCH(TavroChar, character);
    QFETCH(int, width);

    QCOMPARE(character.width(24), width);
    const QImage image = drawn(character, 5, 30, 24);
    // Whatever it draws stays within the glyph's own cell.
    for (const QPoint &p : inkedPixels(image)) {
        // Rows 6 to 30 are the cell for h = 24 drawn at y = 30. Only the left side is checked
        // across, as the flat glyph's width runs far beyond the image.
        QVERIFY(p.y() >= 30 - 24 && p.y() <= 30);
        QVERIFY(p.x() >= 5);
    }
}

QTEST_MAIN(tst_CharMetrics)
#include "tst_charmetrics.moc"
