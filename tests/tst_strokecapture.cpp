#include "strokecapture.h"
#include "twolinehalves.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

QBitArray bits(const QList<bool> &values)
{
    QBitArray result(int(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        result.setBit(i, values.at(i));
    }
    return result;
}

// A stroke through the given pen positions: down at the first, a move to each further one,
// up at the last.
void stroke(StrokeCapture &capture, const QPolygon &path)
{
    capture.penDown(path.constFirst());
    for (qsizetype i = 1; i < path.size(); ++i) {
        capture.penMove(path.at(i));
    }
    capture.penUp(path.constLast());
}

// Every glyph the capture hands over, as points and connections.
struct FinishedGlyphs
{
    explicit FinishedGlyphs(StrokeCapture &capture)
    {
        QObject::connect(&capture, &StrokeCapture::glyphFinished, &capture,
                         [this, &capture](const QPolygon &points, const QBitArray &connections) {
                             // Empty already when it tells.
                             emptyWhenTold = emptyWhenTold && capture.points().isEmpty()
                                 && !capture.isWaiting();
                             this->points << points;
                             this->connections << connections;
                         });
    }
    QList<QPolygon> points;
    QList<QBitArray> connections;
    bool emptyWhenTold = true;
};

} // namespace

class tst_StrokeCapture : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void thinning_data();
    void thinning();
    void moveWithoutPenDownIsIgnored();
    void strokesOfOneGlyph();
    void timerFinishesGlyph();
    void commitFinishesAtOnce();
    void strokeEndedWithoutPenUp();
    void twoLineHalves_data();
    void twoLineHalves();
};

void tst_StrokeCapture::defaults()
{
    StrokeCapture capture;
    QCOMPARE(capture.commitDelay(), 500);
    QVERIFY(!capture.twoLineMode());
    QVERIFY(!capture.isPenDown());
    QVERIFY(!capture.isWaiting());
    QVERIFY(capture.points().isEmpty());
    capture.setCommitDelay(-5);
    QCOMPARE(capture.commitDelay(), 0);
}

// One stroke, thinning distance 20; the stored points with their bits, and the segments of
// live ink, one a move.
void tst_StrokeCapture::thinning_data()
{
    QTest::addColumn<QPolygon>("path");
    QTest::addColumn<QPolygon>("stored");
    QTest::addColumn<QList<bool>>("connections");

    QTest::newRow("a tap: two equal points")
        << QPolygon({ QPoint(30, 40) }) << QPolygon({ QPoint(30, 40), QPoint(30, 40) })
        << QList<bool>({ false, true });
    QTest::newRow("a move at the pen-down position is dropped")
        << QPolygon({ QPoint(30, 40), QPoint(30, 40) })
        << QPolygon({ QPoint(30, 40), QPoint(30, 40) }) << QList<bool>({ false, true });

    // x0 = 5 in one-pixel steps to 50: x0, x0 + 1 where x starts moving, then every 20.
    QPolygon drag;
    for (int x = 5; x <= 50; ++x) {
        drag << QPoint(x, 50);
    }
    QTest::newRow("a straight drag") << drag
                                     << QPolygon({ QPoint(5, 50), QPoint(6, 50), QPoint(26, 50),
                                                   QPoint(46, 50), QPoint(50, 50) })
                                     << QList<bool>({ false, true, true, true, true });

    // Right, then back left, then down: every turn is stored however close.
    QTest::newRow("reversals") << QPolygon({ QPoint(100, 50), QPoint(101, 50), QPoint(102, 50),
                                             QPoint(103, 50), QPoint(102, 50), QPoint(101, 50),
                                             QPoint(100, 51) })
                               << QPolygon({ QPoint(100, 50), QPoint(101, 50), QPoint(102, 50),
                                             QPoint(100, 51), QPoint(100, 51) })
                               << QList<bool>({ false, true, true, true, true });
    QTest::newRow("a diagonal counts both axes")
        << QPolygon({ QPoint(0, 0), QPoint(1, 1), QPoint(11, 11), QPoint(12, 12) })
        << QPolygon({ QPoint(0, 0), QPoint(1, 1), QPoint(11, 11), QPoint(12, 12) })
        << QList<bool>({ false, true, true, true });
}

void tst_StrokeCapture::thinning()
{
    QFETCH(QPolygon, path);
    QFETCH(QPolygon, stored);
    QFETCH(QList<bool>, connections);
    StrokeCapture capture;
    capture.setThinningDistance(20);
    QSignalSpy ink(&capture, &StrokeCapture::inkDrawn);
    stroke(capture, path);

    QCOMPARE(capture.points(), stored);
    QCOMPARE(capture.connections(), bits(connections));
    QCOMPARE(ink.count(), path.size() - 1);
    for (int i = 0; i < ink.count(); ++i) {
        QCOMPARE(ink.at(i).at(0).toPoint(), path.at(i));
        QCOMPARE(ink.at(i).at(1).toPoint(), path.at(i + 1));
    }
    QVERIFY(!capture.isPenDown());
    QVERIFY(capture.isWaiting());
}

void tst_StrokeCapture::moveWithoutPenDownIsIgnored()
{
    StrokeCapture capture;
    QSignalSpy ink(&capture, &StrokeCapture::inkDrawn);
    capture.penMove(QPoint(60, 60));
    capture.penUp(QPoint(60, 60));
    QVERIFY(capture.points().isEmpty());
    QVERIFY(!capture.isWaiting());

    // Nor does it add to a glyph that is waiting.
    stroke(capture, QPolygon({ QPoint(10, 10) }));
    capture.penMove(QPoint(60, 60));
    capture.penUp(QPoint(60, 60));
    QCOMPARE(capture.points(), QPolygon({ QPoint(10, 10), QPoint(10, 10) }));
    QCOMPARE(ink.count(), 0);
}

// A pen-down within the wait continues the glyph; the wait ends while the pen is down and
// begins again at its pen-up.
void tst_StrokeCapture::strokesOfOneGlyph()
{
    StrokeCapture capture;
    FinishedGlyphs finished(capture);
    QSignalSpy waiting(&capture, &StrokeCapture::waitingChanged);

    stroke(capture, QPolygon({ QPoint(20, 20) }));
    capture.penDown(QPoint(40, 60));
    QVERIFY(!capture.isWaiting());
    QVERIFY(capture.isPenDown());
    capture.penMove(QPoint(41, 60));
    capture.penUp(QPoint(41, 60));
    stroke(capture, QPolygon({ QPoint(70, 10), QPoint(70, 12) }));
    QVERIFY(finished.points.isEmpty());

    capture.commit();
    QCOMPARE(finished.points.size(), 1);
    QCOMPARE(finished.points.at(0),
             QPolygon({ QPoint(20, 20), QPoint(20, 20), QPoint(40, 60), QPoint(41, 60),
                        QPoint(41, 60), QPoint(70, 10), QPoint(70, 12), QPoint(70, 12) }));
    QCOMPARE(finished.connections.at(0),
             bits({ false, true, false, true, true, false, true, true }));
    QVERIFY(finished.emptyWhenTold);
    QList<bool> changes;
    for (const QList<QVariant> &change : waiting) {
        changes << change.at(0).toBool();
    }
    QCOMPARE(changes, QList<bool>({ true, false, true, false, true, false }));
}

void tst_StrokeCapture::timerFinishesGlyph()
{
    StrokeCapture capture;
    capture.setCommitDelay(30);
    QCOMPARE(capture.commitDelay(), 30);
    FinishedGlyphs finished(capture);

    QElapsedTimer clock;
    clock.start();
    stroke(capture, QPolygon({ QPoint(5, 5), QPoint(9, 5) }));
    QVERIFY(capture.isWaiting());
    QTRY_COMPARE_WITH_TIMEOUT(finished.points.size(), 1, 5000);
    QVERIFY2(clock.elapsed() >= 30, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(finished.points.at(0), QPolygon({ QPoint(5, 5), QPoint(9, 5), QPoint(9, 5) }));
    QVERIFY(finished.emptyWhenTold);
    QVERIFY(!capture.isWaiting());

    // A stroke after the pause is a glyph of its own.
    stroke(capture, QPolygon({ QPoint(30, 30) }));
    QTRY_COMPARE_WITH_TIMEOUT(finished.points.size(), 2, 5000);
    QCOMPARE(finished.points.at(1), QPolygon({ QPoint(30, 30), QPoint(30, 30) }));

    // A stroke drawn while the pen stays down is not finished however long it takes.
    capture.penDown(QPoint(1, 1));
    QTest::qWait(60);
    QCOMPARE(finished.points.size(), 2);
    capture.commit();
    QCOMPARE(finished.points.size(), 2);
    QVERIFY(capture.isPenDown());
}

void tst_StrokeCapture::commitFinishesAtOnce()
{
    StrokeCapture capture;
    FinishedGlyphs finished(capture);
    capture.commit(); // nothing waits: nothing happens
    QVERIFY(finished.points.isEmpty());

    stroke(capture, QPolygon({ QPoint(3, 4) }));
    capture.commit();
    QCOMPARE(finished.points.size(), 1);
    QVERIFY(!capture.isWaiting());
    // The timer that was running does not finish a second glyph.
    capture.setCommitDelay(10);
    QTest::qWait(40);
    QCOMPARE(finished.points.size(), 1);
}

void tst_StrokeCapture::strokeEndedWithoutPenUp()
{
    StrokeCapture capture;
    capture.setThinningDistance(20);
    capture.penDown(QPoint(20, 20));
    capture.penMove(QPoint(25, 20));
    capture.penMove(QPoint(26, 20));
    capture.endStrokeWithoutPenUp();
    QCOMPARE(capture.points(), QPolygon({ QPoint(20, 20), QPoint(25, 20), QPoint(26, 20) }));
    QCOMPARE(capture.connections(), bits({ false, true, true }));
    QVERIFY(capture.isWaiting());

    // The pen-up that comes after all adds nothing; nor does ending it again.
    capture.penUp(QPoint(60, 70));
    capture.endStrokeWithoutPenUp();
    QCOMPARE(capture.points().size(), 3);
}

void tst_StrokeCapture::twoLineHalves_data()
{
    addTwoLineHalvesRows();
}

void tst_StrokeCapture::twoLineHalves()
{
    QFETCH(bool, twoLine);
    QFETCH(QSize, surface);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(bool, finishes);
    StrokeCapture capture;
    capture.setTwoLineMode(twoLine);
    capture.setSurfaceSize(surface);
    QCOMPARE(capture.surfaceSize(), surface);
    FinishedGlyphs finished(capture);

    stroke(capture, QPolygon({ first, first + QPoint(3, 3) }));
    capture.penDown(second);
    if (finishes) {
        QCOMPARE(finished.points.size(), 1);
        QCOMPARE(finished.points.at(0).constFirst(), first);
        // The pen-down begins the next glyph.
        QCOMPARE(capture.points(), QPolygon({ second }));
    } else {
        QVERIFY(finished.points.isEmpty());
        QCOMPARE(capture.points().size(), 4);
    }
    QVERIFY(!capture.isWaiting());

    // Only a waiting glyph is finished: a pen-down in the other half after the commit, or
    // while nothing waits, starts a glyph and nothing more.
    capture.penUp(second);
    capture.commit();
    const qsizetype before = finished.points.size();
    capture.penDown(first);
    QCOMPARE(finished.points.size(), before);
}

QTEST_MAIN(tst_StrokeCapture)
#include "tst_strokecapture.moc"
