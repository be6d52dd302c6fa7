#include "lineflow.h"
#include "pagelayout.h"
#include "pagepaint.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

const int H = 24;

// A character as edits bring them: mostly glyphs, some wider than the page, spaces, line
// breaks and records without width.
TavroChar randomCharacter(QRandomGenerator &random)
{
    const int kind = random.bounded(20);
    if (kind < 2) {
        return TavroChar(QStringLiteral("\n"));
    }
    if (kind < 4) {
        return TavroChar(QStringLiteral(" "));
    }
    if (kind == 4) {
        return TavroChar();
    }
    if (kind == 5) {
        return diagonalGlyph(150 + random.bounded(100), H);
    }
    return diagonalGlyph(1 + random.bounded(40), H);
}

QImage painted(const std::function<void(QPainter *)> &paint, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(&painter);
    return image;
}

// A dark pixel of `a` with no dark pixel of `b` at most one pixel away, or (-1, -1).
QPoint darkPixelAlone(const QImage &a, const QImage &b)
{
    const auto dark = [](const QImage &image, int x, int y) {
        return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128;
    };
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            bool near = !dark(a, x, y);
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    near = dark(b, x + dx, y + dy);
                }
            }
            if (!near) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

} // namespace

// A layout kept across edits must say what the plain walk of the flow from the first
// character says, whatever the edits were.
class tst_PageLayout : public QObject
{
    Q_OBJECT

private slots:
    void followsEdits_data();
    void followsEdits();
    void followsWholesaleChanges();
    void paintsOnlyWhatIsShownShifted_data();
    void paintsOnlyWhatIsShownShifted();
    void changedLinesHoldEveryChange_data();
    void changedLinesHoldEveryChange();
    void barTestSetsNoLines();
    void clippedPaintMatchesWholePaint();

private:
    // Compares the kept layout with the flow walked from the first character.
    void compareWithFlow(PageLayout &kept, const TavroDocument &document, int W, int s);
};

void tst_PageLayout::compareWithFlow(PageLayout &kept, const TavroDocument &document, int W, int s)
{
    const int l = 3;
    const qint64 pitch = H + l;
    const PageOptions options = kept.options();
    QCOMPARE(kept.lineCount(), pageLineCount(document, W, H, s, options));
    LineFlow flow(document.characters(), W, H, s, options.wrapWholeWords);
    while (flow.next()) {
        const int i = flow.index();
        QCOMPARE(kept.lineOf(i), int(flow.line()));
        QCOMPARE(kept.cursorPosition(i, l),
                 QPoint(int(flow.x()), int(flow.line() * pitch + pitch - 1)));
    }
    const int rows = int(flow.lineCount() * pitch) + 2 * int(pitch);
    for (int py = -1; py < rows; py += 10) {
        for (int px = -1; px <= W + 30; px += 37) {
            QCOMPARE(kept.hitTest(px, py, l), pageHitTest(document, px, py, W, H, s, l, options));
        }
    }
}

void tst_PageLayout::followsEdits_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("editsBetweenLooks");
    QTest::addColumn<bool>("wholeWords");
    QTest::newRow("one edit between looks") << 1 << 1 << false;
    QTest::newRow("a few edits between looks") << 2 << 5 << false;
    QTest::newRow("more edits than the document logs") << 3 << 40 << false;
    QTest::newRow("whole words, one edit between looks") << 4 << 1 << true;
    QTest::newRow("whole words, a few edits between looks") << 5 << 5 << true;
    QTest::newRow("whole words, many edits") << 6 << 40 << true;
}

void tst_PageLayout::followsEdits()
{
    QFETCH(int, seed);
    QFETCH(int, editsBetweenLooks);
    QFETCH(bool, wholeWords);
    QRandomGenerator random { quint32(seed) };
    TavroDocument document;
    for (int i = 0; i < 150; ++i) {
        document.insertAt(random.bounded(document.count()), randomCharacter(random));
    }
    PageLayout kept(&document);
    int W = 200;
    int s = 6;
    kept.setFlow(W, H, s);
    PageOptions options;
    options.wrapWholeWords = wholeWords;
    kept.setOptions(options);
    QCOMPARE(kept.lineCount(), pageLineCount(document, W, H, s, options));

    for (int look = 0; look < 60; ++look) {
        for (int edit = 0; edit < editsBetweenLooks; ++edit) {
            // Edits cluster around a spot, as typing does, and sometimes jump.
            const int count = document.count();
            if (random.bounded(3) == 0 && count > 1) {
                document.removeAt(random.bounded(count));
            } else {
                document.insertAt(random.bounded(count), randomCharacter(random));
            }
        }
        if (look % 20 == 19) {
            // A new size of the view or of the characters' spacing.
            W = 120 + random.bounded(200);
            s = random.bounded(8);
            kept.setFlow(W, H, s);
        }
        compareWithFlow(kept, document, W, s);
        if (QTest::currentTestFailed()) {
            qWarning("after look %d", look);
            return;
        }
    }
}

void tst_PageLayout::followsWholesaleChanges()
{
    QRandomGenerator random(7);
    TavroDocument document;
    TavroDocument other;
    for (int i = 0; i < 80; ++i) {
        document.insertAt(random.bounded(document.count()), randomCharacter(random));
        other.insertAt(random.bounded(other.count()), randomCharacter(random));
    }
    PageLayout kept(&document);
    kept.setFlow(150, H, 5);
    QVERIFY(kept.lineCount() > 1);

    // Another page loaded in its place, as a tab change does, then edited.
    document = other;
    document.insertAt(3, diagonalGlyph(30, H));
    compareWithFlow(kept, document, 150, 5);

    // Cleared to the end marker, then the height changes and every width with it.
    document.reset();
    compareWithFlow(kept, document, 150, 5);
    document.insertAt(0, diagonalGlyph(10, H));
    document.insertAt(0, TavroChar(QStringLiteral("\n")));
    kept.setFlow(150, 12, 5);
    QCOMPARE(kept.lineCount(), document.lineCount(150, 12, 5));
    QCOMPARE(kept.hitTest(200, 20, 3), document.hitTest(200, 20, 150, 12, 5, 3));

    // Even the end marker may go.
    document.removeAt(document.count() - 1);
    document.removeAt(0);
    document.removeAt(0);
    QCOMPARE(document.count(), 0);
    QCOMPARE(kept.lineCount(), 1);
    QCOMPARE(kept.hitTest(10, 10, 3), 0);
    QCOMPARE(kept.cursorPosition(0, 3), QPoint(0, 14));
}

void tst_PageLayout::paintsOnlyWhatIsShownShifted_data()
{
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("plain") << false << false;
    QTest::newRow("whole words") << true << false;
    QTest::newRow("smooth ink") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_PageLayout::paintsOnlyWhatIsShownShifted()
{
    QFETCH(bool, wholeWords);
    QFETCH(bool, smooth);
    const PageOptions options { wholeWords, smooth };
    QRandomGenerator random(11);
    TavroDocument document;
    for (int i = 0; i < 400; ++i) {
        document.insertAt(document.count() - 1, randomCharacter(random));
    }
    const int W = 180;
    const int s = 6;
    const int l = 6;
    const int cursor = 250;
    const int pageRows = pageLineCount(document, W, H, s, options) * (H + l);
    const QImage page = painted(
        [&](QPainter *painter) {
            paintPagePicture(painter, document, cursor, W, H, s, l, options);
        },
        QSize(W, pageRows));

    PageLayout kept(&document);
    kept.setFlow(W, H, s);
    kept.setOptions(options);
    for (const int offset : { 0, 1, 29, 30, 31, 517, pageRows - 100 }) {
        const QImage view = painted(
            [&](QPainter *painter) { kept.paint(painter, cursor, l, offset); }, QSize(W, 100));
        const QImage expected = page.copy(0, offset, W, 100);
        if (!smooth) {
            QCOMPARE(view, expected);
            continue;
        }
        // Qt's raster engine rounds a thin antialiased stroke that it clips at the device's
        // edge its own way, which may move the stroke's pixels by one along it: the dark
        // pixels of either lie within a pixel of the other's.
        QCOMPARE(darkPixelAlone(view, expected), QPoint(-1, -1));
        QCOMPARE(darkPixelAlone(expected, view), QPoint(-1, -1));
    }
}

void tst_PageLayout::changedLinesHoldEveryChange_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("editsBetweenLooks");
    QTest::addColumn<bool>("atTheEnd");
    // Edits at random places between two looks mostly leave some lines alone.
    QTest::addColumn<bool>("somePartial");
    QTest::newRow("one edit between looks") << 4 << 1 << false << true;
    QTest::newRow("a few edits between looks") << 5 << 4 << false << true;
    QTest::newRow("more edits than the document logs") << 6 << 30 << false << false;
    QTest::newRow("writing at the end") << 8 << 1 << true << true;
}

// Painted before and after edits, the page differs only in the rows of the lines the layout
// says changed, each reaching from the baseline above it to its own.
void tst_PageLayout::changedLinesHoldEveryChange()
{
    QFETCH(int, seed);
    QFETCH(int, editsBetweenLooks);
    QFETCH(bool, atTheEnd);
    QFETCH(bool, somePartial);
    QRandomGenerator random { quint32(seed) };
    TavroDocument document;
    for (int i = 0; i < 200; ++i) {
        document.insertAt(random.bounded(document.count()), randomCharacter(random));
    }
    const int W = 200;
    const int s = 6;
    const int l = 3;
    const int pitch = H + l;
    PageLayout kept(&document);
    kept.setFlow(W, H, s);
    const PageLayout::LineRange first = kept.takeChangedLines();
    QCOMPARE(first.first, 0);
    QCOMPARE(first.last, PageLayout::LineRange::ToTheEnd);
    QVERIFY(kept.takeChangedLines().isEmpty());

    const auto paintedPage = [&](int rows) {
        return painted([&](QPainter *painter) { document.paintPage(painter, -1, W, H, s, l); },
                       QSize(W, rows));
    };
    int changesSeen = 0;
    int partialChanges = 0;
    for (int look = 0; look < 80; ++look) {
        const TavroDocument before = document;
        const int linesBefore = document.lineCount(W, H, s);
        for (int edit = 0; edit < editsBetweenLooks; ++edit) {
            const int count = document.count();
            const int at = atTheEnd ? count - 1 : random.bounded(count);
            if (random.bounded(3) == 0 && at > 0) {
                document.removeAt(at - 1);
            } else {
                document.insertAt(at, randomCharacter(random));
            }
        }
        const PageLayout::LineRange changed = kept.takeChangedLines();
        const int lines = qMax(linesBefore, document.lineCount(W, H, s));
        const int rows = (lines + 1) * pitch;
        const QImage after = paintedPage(rows);
        const QImage old = painted(
            [&](QPainter *painter) { before.paintPage(painter, -1, W, H, s, l); }, QSize(W, rows));
        for (int y = 0; y < rows; ++y) {
            // Line k reaches rows k * P - 1 .. k * P + P - 1.
            const int lineBelow = (y + 1) / pitch;
            const int lineOwning = y / pitch;
            const bool mayChange = !changed.isEmpty()
                && ((lineOwning >= changed.first && lineOwning <= changed.last)
                    || (lineBelow >= changed.first && lineBelow <= changed.last));
            if (!mayChange && memcmp(old.constScanLine(y), after.constScanLine(y), size_t(W) * 4)) {
                QFAIL(qPrintable(QStringLiteral("look %1: row %2 changed outside lines %3 .. %4")
                                     .arg(look)
                                     .arg(y)
                                     .arg(changed.first)
                                     .arg(changed.last)));
            }
        }
        if (!changed.isEmpty()) {
            ++changesSeen;
            partialChanges += changed.first > 0 || changed.last != PageLayout::LineRange::ToTheEnd;
        }
    }
    QVERIFY(changesSeen > 0);
    // Not everything, every time: the ranges are worth keeping.
    QVERIFY(!somePartial || partialChanges > changesSeen / 2);
}

// A view asks whether the page needs a scroll bar before it knows the width it wraps at: the
// question measures the characters but sets no lines, which come only at the final width.
void tst_PageLayout::barTestSetsNoLines()
{
    TavroDocument document;
    for (int i = 0; i < 1000; ++i) {
        document.insertAt(0, diagonalGlyph(20, H));
    }
    PageLayout kept(&document);
    kept.setFlow(200, H, 6);
    QVERIFY(kept.exceedsLines(200, 10));
    QVERIFY(!kept.exceedsLines(200, 1000));
    QCOMPARE(kept.memoryBytes(), qint64(document.count() * sizeof(int)));
    kept.setFlow(180, H, 6);
    QCOMPARE(kept.lineCount(), document.lineCount(180, H, 6));
    QVERIFY(kept.memoryBytes() > qint64(document.count() * sizeof(int)));
}

// A view repaints a band or a rectangle of its kept canvas: inside the clip the pixels are
// those of the whole page painted, the cursor included, though only part of it is drawn.
void tst_PageLayout::clippedPaintMatchesWholePaint()
{
    QRandomGenerator random(13);
    TavroDocument document;
    for (int i = 0; i < 400; ++i) {
        document.insertAt(document.count() - 1, randomCharacter(random));
    }
    const int W = 180;
    const int s = 6;
    const int l = 2;
    const QSize view(W + 20, 300);
    PageLayout kept(&document);
    kept.setFlow(W, H, s);
    for (int round = 0; round < 40; ++round) {
        const int cursor = random.bounded(document.count());
        const int offset = round % 2 == 0 ? 0 : random.bounded(600);
        const QImage whole
            = painted([&](QPainter *painter) { kept.paint(painter, cursor, l, offset); }, view);
        const QRect clip(random.bounded(view.width()), random.bounded(view.height()),
                         1 + random.bounded(60), 1 + random.bounded(80));
        const QImage part = painted(
            [&](QPainter *painter) {
                painter->setClipRect(clip);
                kept.paint(painter, cursor, l, offset);
            },
            view);
        const QRect inside = clip & QRect(QPoint(0, 0), view);
        if (part.copy(inside) != whole.copy(inside)) {
            QFAIL(qPrintable(QStringLiteral("round %1: clip %2, %3 %4 x %5")
                                 .arg(round)
                                 .arg(clip.x())
                                 .arg(clip.y())
                                 .arg(clip.width())
                                 .arg(clip.height())));
        }
    }
}

QTEST_MAIN(tst_PageLayout)
#include "tst_pagelayout.moc"
