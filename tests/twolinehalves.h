#ifndef TWOLINEHALVES_H
#define TWOLINEHALVES_H

#include <QPoint>
#include <QSize>
#include <QTest>

// The cases of the two-line mode, for the capture alone and for the page that uses it: a
// glyph written in one half of the surface, then a pen-down at `second`, which finishes the
// glyph when it falls in the other half.
inline void addTwoLineHalvesRows()
{
    QTest::addColumn<bool>("twoLine");
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<bool>("finishes");

    // 240 x 320: top and bottom, midline y = 160.
    const QSize tall(240, 320);
    QTest::newRow("tall, top then bottom")
        << true << tall << QPoint(50, 50) << QPoint(50, 250) << true;
    QTest::newRow("tall, bottom then top")
        << true << tall << QPoint(50, 250) << QPoint(50, 50) << true;
    QTest::newRow("tall, top then top, far right")
        << true << tall << QPoint(10, 50) << QPoint(230, 159) << false;
    QTest::newRow("tall, new pen-down on the midline")
        << true << tall << QPoint(50, 50) << QPoint(50, 160) << true;
    QTest::newRow("tall, previous pen-down on the midline")
        << true << tall << QPoint(50, 160) << QPoint(50, 150) << true;
    QTest::newRow("tall, one-line mode")
        << false << tall << QPoint(50, 50) << QPoint(50, 250) << false;

    // 300 x 300: a square surface is split into left and right, midline x = 150.
    const QSize square(300, 300);
    QTest::newRow("square, left then right")
        << true << square << QPoint(50, 50) << QPoint(250, 50) << true;
    QTest::newRow("square, top then bottom on the left")
        << true << square << QPoint(50, 50) << QPoint(50, 250) << false;
    QTest::newRow("square, new pen-down on the midline")
        << true << square << QPoint(50, 50) << QPoint(150, 50) << true;
    QTest::newRow("square, one pixel left of the midline")
        << true << square << QPoint(50, 50) << QPoint(149, 50) << false;

    // 321 x 320: wide, midline x = 160.
    QTest::newRow("wide, left then right")
        << true << QSize(321, 320) << QPoint(159, 10) << QPoint(161, 10) << true;
}

#endif // TWOLINEHALVES_H
