// The page on a screen of device pixel ratio 2 (Qt's scale factor, set before the application
// starts): the one-pixel ink, ruled lines and cursor are one device pixel wide, not blocks of
// 2 x 2, and the view's partial repaints after edits still show what a full paint gives.
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

const int H = 16;
const QSize ViewSize(240, 320);
const int Ratio = 2;

// A glyph that scales 1:1 at h = 16: a triangle with a diagonal, an upright and a foot.
TavroChar glyph()
{
    TavroChar c(H);
    QBitArray bits(3);
    bits.setBit(1);
    bits.setBit(2);
    c.setStroke(QPolygon({ QPoint(0, 0), QPoint(H - 1, H - 1), QPoint(0, H - 1) }), bits);
    return c;
}

TavroDocument glyphs(int count)
{
    TavroDocument document;
    for (int i = 0; i < count; ++i) {
        document.insertAt(document.count() - 1, glyph());
    }
    return document;
}

// The ink's black and the dark greys of its edges; not the blue end-of-page block.
bool isInk(QRgb p)
{
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 64;
}

} // namespace

class tst_HiDpi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inkIsOneDevicePixelWide_data();
    void inkIsOneDevicePixelWide();
    void editsShowAsAFullPaint_data();
    void editsShowAsAFullPaint();

private:
    void showPage(const TavroDocument &document);
    // What the window's backing store holds, in device pixels; null when it holds no image.
    QImage shown() const;

    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<TavroWidget> m_view;
};

void tst_HiDpi::init()
{
    m_document = std::make_unique<TavroDocument>();
    m_view = std::make_unique<TavroWidget>(nullptr, "page", m_document.get(), false);
    m_view->setDimensions(H, H / 4, H / 8);
}

void tst_HiDpi::cleanup()
{
    m_view.reset();
    m_document.reset();
}

void tst_HiDpi::showPage(const TavroDocument &document)
{
    *m_document = document;
    m_view->resize(ViewSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setCursorAt(0, 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_view->devicePixelRatioF(), qreal(Ratio));
}

// Read from the window's backing store itself: the screen's grab of an offscreen window
// scaled by Qt takes only a corner of it.
QImage tst_HiDpi::shown() const
{
    const QPaintDevice *device = m_view->backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return QImage();
    }
    return static_cast<const QImage *>(device)
        ->convertToFormat(QImage::Format_RGB32)
        .copy(0, 0, m_view->surfaceWidth() * Ratio, m_view->height() * Ratio);
}

void tst_HiDpi::inkIsOneDevicePixelWide_data()
{
    QTest::addColumn<bool>("fromBackingStore");
    QTest::newRow("shown") << true;
    QTest::newRow("grabbed") << false;
}

// No aligned 2 x 2 block of device pixels is all ink, as every block of a line drawn at
// ratio 1 and scaled up would be; the ruled line under the first line (page row 17) is one
// device row, 34, with none of its grey on row 35.
void tst_HiDpi::inkIsOneDevicePixelWide()
{
    QFETCH(bool, fromBackingStore);
    showPage(glyphs(5));
    const QImage image = fromBackingStore
        ? shown()
        : m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), ViewSize * Ratio);

    int ink = 0;
    int fullBlocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const int inBlock = isInk(image.pixel(x, y)) + isInk(image.pixel(x + 1, y))
                + isInk(image.pixel(x, y + 1)) + isInk(image.pixel(x + 1, y + 1));
            ink += inBlock;
            fullBlocks += inBlock == 4;
        }
    }
    QVERIFY(ink > 5 * 2 * H);
    QCOMPARE(fullBlocks, 0);

    const int ruledRow = (H + H / 8 - 1) * Ratio;
    const int right = image.width() - 1;
    QCOMPARE(image.pixel(right, ruledRow), qRgb(192, 192, 192));
    QCOMPARE(image.pixel(right, ruledRow + 1), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(right, ruledRow - 1), qRgb(255, 255, 255));
}

void tst_HiDpi::editsShowAsAFullPaint_data()
{
    QTest::addColumn<bool>("smoothInk");
    QTest::newRow("plain ink") << false;
    QTest::newRow("smooth ink") << true;
}

// After every edit the backing store holds what a full repaint of the view gives.
void tst_HiDpi::editsShowAsAFullPaint()
{
    QFETCH(bool, smoothInk);
    m_view->setPageOptions({ false, smoothInk });
    TavroDocument document = glyphs(5);
    document.insertAt(document.count() - 1, TavroChar(QStringLiteral("\n")));
    for (int i = 0; i < 5; ++i) {
        document.insertAt(document.count() - 1, glyph());
    }
    showPage(document);

    const QStringList actions
        = { "glyph", "right", "space", "glyph", "enter", "down", "bs", "left", "up" };
    for (const QString &action : actions) {
        TavroWidget *view = m_view.get();
        if (action == QLatin1String("glyph")) {
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 60));
            QTest::mouseMove(view, QPoint(90, 130));
            QTest::mouseMove(view, QPoint(60, 150));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 150));
            QCoreApplication::processEvents();
            view->commitPendingGlyph();
        } else if (action == QLatin1String("space")) {
            view->slotSpace();
        } else if (action == QLatin1String("enter")) {
            view->slotEnter();
        } else if (action == QLatin1String("bs")) {
            view->slotBS();
        } else {
            const QMap<QString, Qt::Key> keys = { { QStringLiteral("left"), Qt::Key_Left },
                                                  { QStringLiteral("right"), Qt::Key_Right },
                                                  { QStringLiteral("up"), Qt::Key_Up },
                                                  { QStringLiteral("down"), Qt::Key_Down } };
            QTest::keyClick(view, keys.value(action));
        }
        const QImage partial = shown();
        view->repaint();
        QVERIFY2(partial == shown(), qPrintable(action));
    }
}

int main(int argc, char *argv[])
{
    // Read when the application starts: every window then has device pixel ratio 2.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Ratio));
    QApplication app(argc, argv);
    tst_HiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
