// ScanlineCanvas (render/scanlinecanvas) against QPainter's own raster engine: every line and
// fill must set the pixels an aliased one-pixel pen with square caps sets on an image of the
// band's size, clipping at the band's edges included, at every bit depth.

#include "scanlinecanvas.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {

// Colour index i of the canvas, painted as this grey.
QRgb greyOf(uint index)
{
    return qRgb(int(index) * 16, int(index) * 16, int(index) * 16);
}

struct Shape
{
    QLine line;
    QRect rect; // a fill when valid
    uint index = 1;
};

// The first pixel where the canvas differs from QPainter, or an empty string.
QString difference(int width, int rows, qint64 top, int depth, const QList<Shape> &shapes)
{
    QImage image(width, rows, QImage::Format_RGB32);
    image.fill(greyOf(0));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(0, -double(top));
        for (const Shape &shape : shapes) {
            if (shape.rect.isValid()) {
                painter.fillRect(shape.rect, QColor(greyOf(shape.index)));
            } else {
                painter.setPen(QPen(QColor(greyOf(shape.index)), 1));
                painter.drawLine(shape.line);
            }
        }
    }
    ScanlineCanvas canvas(width, rows, depth);
    canvas.clear(top);
    for (const Shape &shape : shapes) {
        if (shape.rect.isValid()) {
            canvas.fillRect(shape.rect, shape.index);
        } else {
            canvas.drawLine(shape.line, shape.index);
        }
    }
    for (int y = 0; y < rows; ++y) {
        const uchar *scanline = canvas.scanlines() + y * canvas.scanlineBytes();
        if (scanline[0] != 0) {
            return QStringLiteral("row %1 has filter byte %2").arg(y).arg(scanline[0]);
        }
        for (int x = 0; x < width; ++x) {
            const int bit = x * depth;
            const uint index
                = (scanline[1 + bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            if (greyOf(index) != image.pixel(x, y)) {
                return QStringLiteral("pixel %1, %2: index %3, QPainter grey %4")
                    .arg(x)
                    .arg(y)
                    .arg(index)
                    .arg(qRed(image.pixel(x, y)));
            }
        }
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class tst_ScanlineCanvas : public QObject
{
    Q_OBJECT

private slots:
    void everyShortLine_data();
    void everyShortLine();
    void linesCutByTheEdges();
    void fillsAndOverdrawing_data();
    void fillsAndOverdrawing();
};

void tst_ScanlineCanvas::everyShortLine_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("1 bit") << 1;
    QTest::newRow("2 bits") << 2;
    QTest::newRow("4 bits") << 4;
    QTest::newRow("8 bits") << 8;
}

void tst_ScanlineCanvas::everyShortLine()
{
    // Every direction and length up to 24 pixels each way, from two starting points, one
    // line at a time: the stepping and the end pixels.
    QFETCH(int, depth);
    const uint index = (1u << depth) - 1;
    for (const QPoint &start : { QPoint(30, 30), QPoint(31, 28) }) {
        for (int dx = -24; dx <= 24; ++dx) {
            for (int dy = -24; dy <= 24; ++dy) {
                const QLine line(start, start + QPoint(dx, dy));
                const QString problem = difference(61, 59, 0, depth, { { line, {}, index } });
                if (!problem.isEmpty()) {
                    QFAIL(qPrintable(QStringLiteral("line (%1, %2)-(%3, %4): %5")
                                         .arg(line.x1())
                                         .arg(line.y1())
                                         .arg(line.x2())
                                         .arg(line.y2())
                                         .arg(problem)));
                }
            }
        }
    }
}

void tst_ScanlineCanvas::linesCutByTheEdges()
{
    // Lines crossing the band's edges and lines far outside it, as a damaged page's glyphs
    // give: the raster engine cuts them in floating point before it steps them. The band
    // stands at page row 1000, as a strip of a long page does.
    QRandomGenerator random(24);
    const qint64 top = 1000;
    const int big = std::numeric_limits<int>::max();
    for (int i = 0; i < 20000; ++i) {
        const int width = 20 + int(random.bounded(100));
        const int rows = 10 + int(random.bounded(50));
        const int reach = i % 3 == 0 ? 100000 : i % 3 == 1 ? 3 * width : 30;
        const auto coordinate = [&](int extent, qint64 origin) {
            return int(origin + random.bounded(2 * reach + extent) - reach);
        };
        QLine line(coordinate(width, 0), coordinate(rows, top), coordinate(width, 0),
                   coordinate(rows, top));
        if (i % 50 == 0) {
            line.setP1(QPoint(i % 100 == 0 ? big : -big, line.y1()));
        }
        const QString problem = difference(width, rows, top, 4, { { line, {}, 3 } });
        if (!problem.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("%1 x %2, line (%3, %4)-(%5, %6): %7")
                                 .arg(width)
                                 .arg(rows)
                                 .arg(line.x1())
                                 .arg(line.y1())
                                 .arg(line.x2())
                                 .arg(line.y2())
                                 .arg(problem)));
        }
    }
}

void tst_ScanlineCanvas::fillsAndOverdrawing_data()
{
    QTest::addColumn<QList<Shape>>("shapes");
    QTest::newRow("a row from end to end and beyond")
        << QList<Shape> { { QLine(0, 10, 50, 10), {}, 2 }, { QLine(-1, 12, 51, 12), {}, 3 } };
    QTest::newRow("fills inside and cut by the edges")
        << QList<Shape> { { {}, QRect(3, 4, 6, 12), 5 },
                          { {}, QRect(-4, -3, 10, 10), 6 },
                          { {}, QRect(45, 20, 20, 20), 7 } };
    // Later colours cover earlier ones pixel by pixel, as a glyph over a ruled line.
    QTest::newRow("lines over lines and a fill")
        << QList<Shape> { { QLine(0, 20, 50, 20), {}, 1 },
                          { QLine(5, 5, 40, 20), {}, 2 },
                          { QLine(20, 0, 20, 29), {}, 3 },
                          { {}, QRect(18, 18, 6, 6), 4 },
                          { QLine(22, 19, 30, 23), {}, 0 } };
}

void tst_ScanlineCanvas::fillsAndOverdrawing()
{
    QFETCH(QList<Shape>, shapes);
    QCOMPARE(difference(50, 30, 0, 4, shapes), QString());
}

QTEST_GUILESS_MAIN(tst_ScanlineCanvas)
#include "tst_scanlinecanvas.moc"
