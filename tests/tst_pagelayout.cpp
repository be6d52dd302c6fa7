#include "lineflow.h"
#include "pagelayout.h"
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
    void paintsOnlyWhatIsShownShifted();

private:
    // Compares the kept layout with the flow walked from the first character.
    void compareWithFlow(PageLayout &kept, const TavroDocument &document, int W, int s);
};

void tst_PageLayout::compareWithFlow(PageLayout &kept, const TavroDocument &document, int W, int s)
{
    const int l = 3;
    const qint64 pitch = H + l;
    QCOMPARE(kept.lineCount(), document.lineCount(W, H, s));
    LineFlow flow(document.characters(), W, H, s);
    while (flow.next()) {
        const int i = flow.index();
        QCOMPARE(kept.lineOf(i), int(flow.line()));
        QCOMPARE(kept.cursorPosition(i, l),
                 QPoint(int(flow.x()), int(flow.line() * pitch + pitch - 1)));
    }
    const int rows = int(flow.lineCount() * pitch) + 2 * int(pitch);
    for (int py = -1; py < rows; py += 10) {
        for (int px = -1; px <= W + 30; px += 37) {
            QCOMPARE(kept.hitTest(px, py, l), document.hitTest(px, py, W, H, s, l));
        }
    }
}

void tst_PageLayout::followsEdits_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("editsBetweenLooks");
    QTest::newRow("one edit between looks") << 1 << 1;
    QTest::newRow("a few edits between looks") << 2 << 5;
    QTest::newRow("more edits than the document logs") << 3 << 40;
}

void tst_PageLayout::followsEdits()
{
    QFETCH(int, seed);
    QFETCH(int, editsBetweenLooks);
    QRandomGenerator random { quint32(seed) };
    TavroDocument document;
    for (int i = 0; i < 150; ++i) {
        document.insertAt(random.bounded(document.count()), randomCharacter(random));
    }
    PageLayout kept(&document);
    int W = 200;
    int s = 6;
    kept.setFlow(W, H, s);
    QCOMPARE(kept.lineCount(), document.lineCount(W, H, s));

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

void tst_PageLayout::paintsOnlyWhatIsShownShifted()
{
    QRandomGenerator random(11);
    TavroDocument document;
    for (int i = 0; i < 400; ++i) {
        document.insertAt(document.count() - 1, randomCharacter(random));
    }
    const int W = 180;
    const int s = 6;
    const int l = 6;
    const int cursor = 250;
    const int pageRows = document.lineCount(W, H, s) * (H + l);
    const QImage page
        = painted([&](QPainter *painter) { document.paintPage(painter, cursor, W, H, s, l); },
                  QSize(W, pageRows));

    PageLayout kept(&document);
    kept.setFlow(W, H, s);
    for (const int offset : { 0, 1, 29, 30, 31, 517, pageRows - 100 }) {
        const QImage view = painted(
            [&](QPainter *painter) { kept.paint(painter, cursor, l, offset); }, QSize(W, 100));
        QCOMPARE(view, page.copy(0, offset, W, 100));
    }
}

QTEST_MAIN(tst_PageLayout)
#include "tst_pagelayout.moc"
