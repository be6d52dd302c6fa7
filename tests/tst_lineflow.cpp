#include "lineflow.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Grey = qRgb(192, 192, 192);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);

// Builds a page from a compact description: a number is a glyph of that width at h = 24,
// "n" a line break, "s" a space; the end marker follows unless the list ends with "-".
TavroDocument page(const QStringList &items)
{
    TavroDocument document;
    bool keepMarker = true;
    for (const QString &item : items) {
        if (item == QLatin1String("-")) {
            keepMarker = false;
            continue;
        }
        const TavroChar c = item == QLatin1String("n") ? TavroChar(QStringLiteral("\n"))
            : item == QLatin1String("s")               ? TavroChar(QStringLiteral(" "))
                                                       : diagonalGlyph(item.toInt(), 24);
        document.insertAt(document.count() - 1, c);
    }
    if (!keepMarker) {
        document.removeAt(document.count() - 1);
    }
    return document;
}

// The worked page: five glyphs 30 wide and the end marker, at W = 100, h = 24, s = l = 6.
TavroDocument workedPage()
{
    return page({ "30", "30", "30", "30", "30" });
}

struct Placement
{
    qint64 x;
    qint64 line;
};

QList<Placement> placements(const TavroDocument &document, int W, int h, int s,
                            bool wholeWords = false)
{
    QList<Placement> result;
    LineFlow flow(document.characters(), W, h, s, wholeWords);
    while (flow.next()) {
        result.append({ flow.x(), flow.line() });
    }
    return result;
}

QImage painted(const TavroDocument &document, int cursor, int W, int h, int s, int l,
               QPoint *result = nullptr, QSize size = QSize(120, 100))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(White);
    QPainter painter(&image);
    const QPoint position = document.paintPage(&painter, cursor, W, h, s, l);
    if (result != nullptr) {
        *result = position;
    }
    return image;
}

} // namespace

class tst_LineFlow : public QObject
{
    Q_OBJECT

private slots:
    void workedExamplePaint();
    void workedExampleHitTest_data();
    void workedExampleHitTest();
    void placementsAndLineCount_data();
    void placementsAndLineCount();
    void wholeWords_data();
    void wholeWords();
    void wholeWordsOnLongPage();
    void resumedFlowPlacesAsTheWholeFlow_data();
    void resumedFlowPlacesAsTheWholeFlow();
    void emptyDocument();
    void cursorOutsideTheDocument_data();
    void cursorOutsideTheDocument();
    void cursorAtZero();
    void lineBreakBeforeCursorStaysBlue();
    void ruledLinesOfWrappedLineBreak();
    void hitTestEdges_data();
    void hitTestEdges();
    void paintingPartOfThePageChangesNoPixel();
};

void tst_LineFlow::workedExamplePaint()
{
    QPoint result;
    const QImage image = painted(workedPage(), 5, 100, 24, 6, 6, &result);
    QCOMPARE(result, QPoint(36, 89));

    // Ruled lines from column 0 to W on the baselines 29, 59 and 89, where no character
    // covers them.
    for (int row : { 29, 59, 89 }) {
        QCOMPARE(image.pixel(100, row), Grey);
        QCOMPARE(image.pixel(101, row), White);
        QCOMPARE(image.pixel(80, row), Grey);
    }
    QCOMPARE(image.pixel(80, 28), White);
    QCOMPARE(image.pixel(80, 30), White);

    // The cursor: column 36 from row 88 up to row 59, drawn before the end marker covers
    // part of it.
    QCOMPARE(image.pixel(36, 59), Red);
    QCOMPARE(image.pixel(36, 58), White);
    QCOMPARE(image.pixel(36, 60), Red);
    QCOMPARE(image.pixel(36, 64), Red);
    QCOMPARE(image.pixel(36, 65), Blue); // the end marker's block starts at row 89 - 24
    QCOMPARE(image.pixel(36, 88), Blue);
    QCOMPARE(image.pixel(47, 88), Blue);
    QCOMPARE(image.pixel(48, 88), White);

    // Character 4 (before the cursor) in red, its diagonal from (0, 66) to (29, 89);
    // characters 0 to 3 in black.
    QCOMPARE(image.pixel(0, 66), Red);
    QCOMPARE(image.pixel(29, 89), Red);
    for (const QPoint &start : { QPoint(0, 6), QPoint(36, 6), QPoint(0, 36), QPoint(36, 36) }) {
        QCOMPARE(image.pixel(start), Black);
        QCOMPARE(image.pixel(start + QPoint(29, 23)), Black);
    }

    QCOMPARE(workedPage().lineCount(100, 24, 6), 3);
}

void tst_LineFlow::workedExampleHitTest_data()
{
    QTest::addColumn<QPoint>("tap");
    QTest::addColumn<int>("index");

    QTest::newRow("(0, 40)") << QPoint(0, 40) << 2;
    QTest::newRow("(1, 40)") << QPoint(1, 40) << 3;
    QTest::newRow("(50, 40)") << QPoint(50, 40) << 4;
    QTest::newRow("(80, 40)") << QPoint(80, 40) << 4;
    QTest::newRow("(200, 10)") << QPoint(200, 10) << 2;
    QTest::newRow("(0, 70)") << QPoint(0, 70) << 4;
    QTest::newRow("(40, 70)") << QPoint(40, 70) << 5;
    QTest::newRow("(5, 95)") << QPoint(5, 95) << 5;
}

void tst_LineFlow::workedExampleHitTest()
{
    QFETCH(QPoint, tap);
    QFETCH(int, index);
    QCOMPARE(workedPage().hitTest(tap.x(), tap.y(), 100, 24, 6, 6), index);
}

void tst_LineFlow::placementsAndLineCount_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("W");
    QTest::addColumn<QList<QPoint>>("expected"); // (x, line) of each character
    QTest::addColumn<int>("lines");

    // s = 6 throughout; the end marker is 12 wide.
    QTest::newRow("worked page") << QStringList { "30", "30", "30", "30", "30" } << 100
                                 << QList<QPoint> { { 0, 0 },  { 36, 0 }, { 0, 1 },
                                                    { 36, 1 }, { 0, 2 },  { 36, 2 } }
                                 << 3;
    QTest::newRow("exact fit stays")
        << QStringList { "30", "64", "-" } << 100 << QList<QPoint> { { 0, 0 }, { 36, 0 } } << 1;
    QTest::newRow("one pixel more wraps")
        << QStringList { "30", "65", "-" } << 100 << QList<QPoint> { { 0, 0 }, { 0, 1 } } << 2;
    QTest::newRow("wider than W leaves line 0 empty")
        << QStringList { "150", "-" } << 100 << QList<QPoint> { { 0, 1 } } << 2;
    QTest::newRow("wider than W after a character")
        << QStringList { "30", "150", "30", "-" } << 100
        << QList<QPoint> { { 0, 0 }, { 0, 1 }, { 0, 2 } } << 3;
    QTest::newRow("line break ends its line")
        << QStringList { "30", "n", "30" } << 100
        << QList<QPoint> { { 0, 0 }, { 36, 0 }, { 0, 1 }, { 36, 1 } } << 2;
    QTest::newRow("line break opens a line even at the end")
        << QStringList { "30", "n", "-" } << 100 << QList<QPoint> { { 0, 0 }, { 36, 0 } } << 2;
    // 30 + 6 + 55 + 6 = 97; the 12-wide line break does not fit and wraps first.
    QTest::newRow("line break wraps first")
        << QStringList { "30", "55", "n", "30", "-" } << 100
        << QList<QPoint> { { 0, 0 }, { 36, 0 }, { 0, 1 }, { 0, 2 } } << 3;
    QTest::newRow("spaces advance") << QStringList { "s", "s", "30", "-" } << 100
                                    << QList<QPoint> { { 0, 0 }, { 18, 0 }, { 36, 0 } } << 1;
}

void tst_LineFlow::placementsAndLineCount()
{
    QFETCH(QStringList, items);
    QFETCH(int, W);
    QFETCH(QList<QPoint>, expected);
    QFETCH(int, lines);

    const TavroDocument document = page(items);
    const QList<Placement> actual = placements(document, W, 24, 6);
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(QPoint(int(actual.at(i).x), int(actual.at(i).line)), expected.at(i));
    }
    QCOMPARE(document.lineCount(W, 24, 6), lines);
    // The line spacing plays no part in the count; the paint's last ruled line is on the
    // last row of lines * P rows.
    QPoint result;
    const QImage image = painted(document, -1, W, 24, 6, 6, &result, QSize(W + 1, lines * 30 + 5));
    QCOMPARE(result, QPoint(0, 29));
    QCOMPARE(image.pixel(W, lines * 30 - 1), Grey);
    for (int y = lines * 30; y < image.height(); ++y) {
        QCOMPARE(image.pixel(W, y), White);
    }
}

void tst_LineFlow::wholeWords_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<QPoint>>("expected"); // (x, line) of each character, W = 100

    // s = 6; a space is 12 wide.
    QTest::newRow("a word that does not fit moves whole")
        << QStringList { "30", "s", "20", "30", "-" }
        << QList<QPoint> { { 0, 0 }, { 36, 0 }, { 0, 1 }, { 26, 1 } };
    QTest::newRow("a word that fits stays")
        << QStringList { "30", "s", "20", "20", "-" }
        << QList<QPoint> { { 0, 0 }, { 36, 0 }, { 54, 0 }, { 80, 0 } };
    QTest::newRow("a space that does not fit hangs")
        << QStringList { "40", "40", "s", "30", "-" }
        << QList<QPoint> { { 0, 0 }, { 46, 0 }, { 92, 0 }, { 0, 1 } };
    QTest::newRow("a word longer than a line breaks inside")
        << QStringList { "30", "s", "50", "50", "50", "-" }
        << QList<QPoint> { { 0, 0 }, { 36, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } };
    QTest::newRow("a line break hangs too")
        << QStringList { "45", "45", "n", "30", "-" }
        << QList<QPoint> { { 0, 0 }, { 51, 0 }, { 102, 0 }, { 0, 1 } };
}

void tst_LineFlow::wholeWords()
{
    QFETCH(QStringList, items);
    QFETCH(QList<QPoint>, expected);

    const TavroDocument document = page(items);
    const QList<Placement> actual = placements(document, 100, 24, 6, true);
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(QPoint(int(actual.at(i).x), int(actual.at(i).line)), expected.at(i));
    }
}

void tst_LineFlow::wholeWordsOnLongPage()
{
    // Words of one to nine glyphs, all shorter than a line: every wrapped line starts a word
    // (never a space), and every line's words end within the width.
    QRandomGenerator random(11);
    QStringList items;
    for (int word = 0; word < 300; ++word) {
        const int glyphs = 1 + random.bounded(9);
        for (int i = 0; i < glyphs; ++i) {
            items << QString::number(5 + random.bounded(20));
        }
        items << (random.bounded(15) == 0 ? "n" : "s");
    }
    const TavroDocument document = page(items);
    const int W = 300;
    LineFlow flow(document.characters(), W, 24, 6, true);
    int wrapped = 0;
    while (flow.next()) {
        const TavroChar &c = flow.character();
        if (flow.wrapped()) {
            ++wrapped;
            QVERIFY(WrapRule::isWordCharacter(c));
            const bool wordStart
                = flow.index() == 0 || !WrapRule::isWordCharacter(document.at(flow.index() - 1));
            QVERIFY2(wordStart, qPrintable(QString::number(flow.index())));
        }
        if (WrapRule::isWordCharacter(c)) {
            QVERIFY(flow.x() + flow.width() <= W);
        }
    }
    QVERIFY(wrapped > 20);
}

void tst_LineFlow::resumedFlowPlacesAsTheWholeFlow_data()
{
    QTest::addColumn<bool>("wholeWords");
    QTest::newRow("any character") << false;
    QTest::newRow("whole words") << true;
}

void tst_LineFlow::resumedFlowPlacesAsTheWholeFlow()
{
    // Three chunks of words of up to 40 glyphs, some longer than a line, so that words and
    // the rule's look ahead and back cross the chunks' edges.
    QFETCH(bool, wholeWords);
    QRandomGenerator random(5);
    QStringList items;
    while (items.size() < 3 * 4096 + 100) {
        const int glyphs = 1 + random.bounded(40);
        for (int i = 0; i < glyphs; ++i) {
            items << QString::number(5 + random.bounded(20));
        }
        items << (random.bounded(12) == 0 ? "n" : "s");
    }
    const TavroDocument document = page(items);
    const int W = 300;
    struct Step
    {
        LineFlow::Position before;
        qint64 x;
        qint64 line;
        bool wrapped;
    };
    QList<Step> steps;
    LineFlow whole(document.characters(), W, 24, 6, wholeWords);
    LineFlow::Position before = whole.position();
    while (whole.next()) {
        steps.append({ before, whole.x(), whole.line(), whole.wrapped() });
        before = whole.position();
    }
    QCOMPARE(steps.size(), document.count());
    for (const int from : { 0, 1, 4095, 4096, 4097, 8191, 8192, 9000, int(steps.size()) - 1 }) {
        LineFlow resumed(document.characters(), W, 24, 6, wholeWords, steps.at(from).before);
        for (int i = from; i < steps.size(); ++i) {
            QVERIFY(resumed.next());
            QCOMPARE(resumed.index(), i);
            QCOMPARE(&resumed.character(), &document.characters().at(i));
            const Step &step = steps.at(i);
            if (resumed.x() != step.x || resumed.line() != step.line
                || resumed.wrapped() != step.wrapped) {
                QFAIL(qPrintable(
                    QStringLiteral("from %1: character %2 placed apart").arg(from).arg(i)));
            }
        }
        QVERIFY(!resumed.next());
        QCOMPARE(resumed.lineCount(), whole.lineCount());
    }
}

void tst_LineFlow::emptyDocument()
{
    TavroDocument empty;
    empty.removeAt(0);
    QCOMPARE(empty.count(), 0);
    QCOMPARE(empty.lineCount(100, 24, 6), 1);
    QCOMPARE(empty.hitTest(50, 50, 100, 24, 6, 6), 0);
    QCOMPARE(empty.hitTest(-5, -5, 100, 24, 6, 6), 0);

    QPoint result;
    const QImage image = painted(empty, 0, 100, 24, 6, 6, &result);
    QCOMPARE(result, QPoint(0, 29));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QCOMPARE(image.pixel(x, y), y == 29 && x <= 100 ? Grey : White);
        }
    }
}

void tst_LineFlow::cursorOutsideTheDocument_data()
{
    QTest::addColumn<int>("cursor");

    QTest::newRow("n") << 6;
    QTest::newRow("beyond n") << 60;
    QTest::newRow("negative") << -1;
    QTest::newRow("most negative") << std::numeric_limits<int>::min();
}

void tst_LineFlow::cursorOutsideTheDocument()
{
    QFETCH(int, cursor);

    QPoint result;
    const QImage image = painted(workedPage(), cursor, 100, 24, 6, 6, &result);
    QCOMPARE(result, QPoint(0, 29));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY(image.pixel(x, y) != Red);
        }
    }
}

void tst_LineFlow::cursorAtZero()
{
    QPoint result;
    const QImage image = painted(workedPage(), 0, 100, 24, 6, 6, &result);
    QCOMPARE(result, QPoint(0, 29));
    // Column 0 from row 28 up to row -1, clipped at the top; character 0 is drawn over it
    // only at its first point (0, 6).
    for (int y = 0; y <= 28; ++y) {
        QCOMPARE(image.pixel(0, y), y == 6 ? Black : Red);
    }
}

void tst_LineFlow::lineBreakBeforeCursorStaysBlue()
{
    const TavroDocument document = page({ "30", "n", "30" });
    const QImage image = painted(document, 2, 100, 24, 6, 6);
    // The line break at x = 36 on line 0: its upright at column 36 + 11 stays blue.
    QCOMPARE(image.pixel(47, 10), Blue);
    QCOMPARE(image.pixel(36, 27), Blue);
    // The cursor stands before character 2, at the start of line 1.
    QCOMPARE(image.pixel(0, 58), Red);
    // Character 0, two before the cursor, is black.
    QCOMPARE(image.pixel(29, 29), Black);
}

void tst_LineFlow::ruledLinesOfWrappedLineBreak()
{
    // The line break wraps to line 1 and opens line 2: ruled lines on 29, 59 and 89.
    const TavroDocument document = page({ "30", "55", "n", "-" });
    const QImage image = painted(document, -1, 100, 24, 6, 6);
    for (int row : { 29, 59, 89 }) {
        QCOMPARE(image.pixel(99, row), Grey);
    }
    QCOMPARE(image.pixel(11, 57), Blue); // the arrow's foot at the start of line 1
}

void tst_LineFlow::hitTestEdges_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QPoint>("tap");
    QTest::addColumn<int>("index");

    const QStringList two = { "30", "30" }; // glyphs at 0 and 36, the end marker at 72
    QTest::newRow("on a left edge") << two << QPoint(36, 10) << 1;
    QTest::newRow("one pixel right of it") << two << QPoint(37, 10) << 2;
    QTest::newRow("right of the last character") << two << QPoint(99, 10) << 2;
    QTest::newRow("one pixel right of the end marker's edge") << two << QPoint(73, 10) << 2;
    QTest::newRow("below the last line") << two << QPoint(0, 500) << 2;
    QTest::newRow("above the first line") << two << QPoint(80, -1) << 0;
    QTest::newRow("left of the page") << two << QPoint(-10, 10) << 0;
    QTest::newRow("right of a line break")
        << QStringList { "30", "n", "30" } << QPoint(90, 20) << 1;
    QTest::newRow("start of the line after a line break")
        << QStringList { "30", "n", "30" } << QPoint(0, 40) << 2;
    QTest::newRow("on a character after a line break")
        << QStringList { "30", "n", "30" } << QPoint(20, 40) << 3;
    QTest::newRow("empty wrapped line gives the next line's first")
        << QStringList { "150", "30" } << QPoint(50, 10) << 0;
    QTest::newRow("end of a wrapped line") << QStringList { "60", "60" } << QPoint(90, 10) << 1;
}

void tst_LineFlow::hitTestEdges()
{
    QFETCH(QStringList, items);
    QFETCH(QPoint, tap);
    QFETCH(int, index);
    QCOMPARE(page(items).hitTest(tap.x(), tap.y(), 100, 24, 6, 6), index);
}

void tst_LineFlow::paintingPartOfThePageChangesNoPixel()
{
    // Lines outside the painted rows are skipped; what is painted must not differ.
    QStringList items;
    for (int i = 0; i < 200; ++i) {
        items << QString::number(10 + i % 40) << (i % 17 == 0 ? "n" : "s");
    }
    const TavroDocument document = page(items);
    const QSize size(300, 400);
    const QImage full = painted(document, 57, 300, 24, 6, 6, nullptr, size);

    QImage clipped(size, QImage::Format_RGB32);
    clipped.fill(White);
    QPainter painter(&clipped);
    const QRect band(0, 121, 300, 50);
    painter.setClipRect(band);
    document.paintPage(&painter, 57, 300, 24, 6, 6);
    painter.end();
    QCOMPARE(clipped.copy(band), full.copy(band));

    // A page taller than the image: the visible part is the same as on a taller image.
    QImage tall(QSize(300, 2000), QImage::Format_RGB32);
    tall.fill(White);
    QPainter tallPainter(&tall);
    document.paintPage(&tallPainter, 57, 300, 24, 6, 6);
    tallPainter.end();
    QCOMPARE(tall.copy(QRect(QPoint(0, 0), size)), full);
}

QTEST_MAIN(tst_LineFlow)
#include "tst_lineflow.moc"
