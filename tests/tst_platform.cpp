// The application-library layer: pictures by name, and the main window's place on a desktop.

#include "exitsignals.h"
#include "qpeapplication.h"
#include "qpemenubar.h"
#include "qpetoolbar.h"
#include "resource.h"

#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

#include <csignal>
#include <memory>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void iconsAreFoundByName_data();
    void iconsAreFoundByName();
    void unknownIconIsEmpty();
    void iconsFollowThePalette_data();
    void iconsFollowThePalette();
    void pageWindowSizeFitsTheScreen_data();
    void pageWindowSizeFitsTheScreen();
    void showMainWidgetOpensResizablePortrait();
    void toolBarPlacesItselfInTheWindow();
    void exitSignalsArriveInTheEventLoop();

private:
    std::unique_ptr<QPEApplication> m_app;
};

void TestPlatform::initTestCase()
{
    static int argc = 1;
    static char name[] = "tst_platform";
    static char *argv[] = { name, nullptr };
    m_app = std::make_unique<QPEApplication>(argc, argv);
}

void TestPlatform::cleanupTestCase()
{
    m_app.reset();
}

void TestPlatform::iconsAreFoundByName_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "tavro/point", "tavro/two", "tavro/space", "tavro/backspace",
                              "tavro/delline", "tavro/enter" }) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestPlatform::iconsAreFoundByName()
{
    QFETCH(QString, name);
    const QIcon icon = Resource::loadIcon(name);
    QVERIFY(!icon.isNull());

    // Drawn afresh at every size: a large request gives a full-size picture with ink in it,
    // not a small bitmap left small or blown up.
    for (int side : { 16, 24, 96 }) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        int inked = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        QVERIFY2(inked > side * side / 50, qPrintable(QString::number(inked)));
        QVERIFY(inked < side * side);
    }
    // Sharp on a high-density screen: asked at twice the scale, it gives twice the pixels.
    const QPixmap sharp = icon.pixmap(QSize(24, 24), 2.0);
    QCOMPARE(sharp.size(), QSize(48, 48));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QVERIFY(!icon.pixmap(QSize(24, 24), QIcon::Disabled).isNull());

    const QPixmap pixmap = Resource::loadPixmap(name);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(24, 24));
}

void TestPlatform::unknownIconIsEmpty()
{
    QVERIFY(Resource::loadIcon("tavro/nothing").isNull());
    QVERIFY(Resource::loadPixmap("tavro/nothing").isNull());
    QVERIFY(Resource::loadPixmap("").isNull());
    QVERIFY(Resource::findPixmap("point").isEmpty());
}

namespace {

// The contrast ratio of two colours as the accessibility guidelines define it, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette palette;
    for (const QPalette::ColorRole role : { QPalette::Window, QPalette::Button, QPalette::Base })
        palette.setColor(role, QColor(0x35, 0x35, 0x35));
    for (const QPalette::ColorRole role :
         { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(role, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x90, 0x90, 0x90));
    return palette;
}

} // namespace

void TestPlatform::iconsFollowThePalette_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    for (const char *name : { "tavro/point", "tavro/two", "tavro/space", "tavro/backspace",
                              "tavro/delline", "tavro/enter", "tavro/undo", "tavro/redo" }) {
        QTest::addRow("%s, light", name) << QString::fromLatin1(name) << false;
        QTest::addRow("%s, dark", name) << QString::fromLatin1(name) << true;
    }
}

void TestPlatform::iconsFollowThePalette()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });

    // A tool button as the tool bars have them, read back: the picture's ink stands out from
    // the background it is drawn on, as text does (at least a stroke's worth of pixels; the
    // red and blue marks and the white of a page do not count on every palette).
    QToolButton button;
    button.setAutoRaise(true);
    button.setIconSize(QSize(24, 24));
    button.setIcon(Resource::loadIcon(name));
    button.resize(32, 32);
    const QImage image = button.grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    QCOMPARE(background, QApplication::palette().color(QPalette::Window));
    int inked = 0;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel != background) {
                ++inked;
                clear += contrast(pixel, background) >= 3.0 ? 1 : 0;
            }
        }
    }
    QVERIFY(inked > 24 * 24 / 50);
    QVERIFY2(clear >= 2 * 24, qPrintable(QStringLiteral("%1 of %2").arg(clear).arg(inked)));
    // The ink is the palette's: the button text colour on the dark one.
    if (dark) {
        const QImage ink = Resource::loadIcon(name).pixmap(QSize(24, 24)).toImage();
        bool found = false;
        for (int y = 0; y < ink.height() && !found; ++y) {
            for (int x = 0; x < ink.width() && !found; ++x) {
                const QColor pixel = ink.pixelColor(x, y);
                found = pixel.alpha() == 255 && pixel.rgb() == QColor(0xee, 0xee, 0xee).rgb();
            }
        }
        QVERIFY(found);
        // Disabled buttons take the disabled text colour, still apart from the background.
        const QImage disabled
            = Resource::loadIcon(name).pixmap(QSize(24, 24), QIcon::Disabled).toImage();
        QVERIFY(disabled != ink);
    }
}

void TestPlatform::pageWindowSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("desktop 1920 x 1040") << QSize(1920, 1040) << QSize(480, 640);
    QTest::newRow("1024 x 768") << QSize(1024, 768) << QSize(480, 640);
    QTest::newRow("low 1280 x 600") << QSize(1280, 600) << QSize(405, 540);
    QTest::newRow("narrow 400 x 1000") << QSize(400, 1000) << QSize(360, 480);
    QTest::newRow("handheld 240 x 320") << QSize(240, 320) << QSize(216, 288);
    QTest::newRow("empty") << QSize(0, 0) << QSize(3, 4);
}

void TestPlatform::pageWindowSizeFitsTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(QPEApplication::pageWindowSize(available), expected);
}

void TestPlatform::showMainWidgetOpensResizablePortrait()
{
    QMainWindow window;
    m_app->showMainWidget(&window, false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QSize expected
        = QPEApplication::pageWindowSize(window.screen()->availableGeometry().size());
    QCOMPARE(window.size(), expected);
    QVERIFY(window.height() > window.width());
    window.resize(window.width() + 40, window.height() + 40);
    QTRY_COMPARE(window.size(), expected + QSize(40, 40));
}

void TestPlatform::toolBarPlacesItselfInTheWindow()
{
    QMainWindow window;
    auto *toolBar = new QPEToolBar(&window);
    QCOMPARE(toolBar->parentWidget(), &window);
    QCOMPARE(window.toolBarArea(toolBar), Qt::TopToolBarArea);
    QVERIFY(!toolBar->isHorizontalStretchable());
    toolBar->setHorizontalStretchable(true);
    QVERIFY(toolBar->isHorizontalStretchable());

    auto *menuBar = new QPEMenuBar(toolBar);
    QVERIFY(!menuBar->isNativeMenuBar());
}

QTEST_APPLESS_MAIN(TestPlatform)
// The handler only writes into its pipe; the signal arrives as a Qt signal, one for each.
void TestPlatform::exitSignalsArriveInTheEventLoop()
{
    ExitSignals watcher;
    QVERIFY(watcher.isWatching());
    QSignalSpy received(&watcher, &ExitSignals::received);
    QCOMPARE(::raise(SIGHUP), 0);
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).toInt(), SIGHUP);
    QCOMPARE(received.at(1).at(0).toInt(), SIGTERM);
    // One watcher at a time: a second one leaves the signals to the first.
    ExitSignals second;
    QVERIFY(!second.isWatching());
}

#include "tst_platform.moc"
