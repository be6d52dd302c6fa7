// The writing size: the reference height a new glyph is scaled against, a third of the page
// by default or a fixed height kept in the settings, and the faint band that shows it on the
// surface while the pen is down, read back from the pixels on screen.

#include "tavrosession.h"
#include "tavrowritingsize.h"
#include "tavrowritingsizedialog.h"
#include "windowtesting.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>

#include <memory>

using namespace windowtesting;

namespace {

// The widget as its window shows it now, through the platform; its own rendering where the
// platform cannot grab.
QImage onScreen(QWidget *widget)
{
    QCoreApplication::processEvents();
    const QPixmap grabbed = widget->screen()->grabWindow(
        widget->window()->winId(), widget->mapTo(widget->window(), QPoint()).x(),
        widget->mapTo(widget->window(), QPoint()).y(), widget->width(), widget->height());
    QImage image = grabbed.isNull() ? widget->grab().toImage() : grabbed.toImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The band's tint: the page's white with less red than blue.
bool isTinted(const QColor &color)
{
    return color.blue() == 255 && color.red() < 250 && color.red() > 150;
}

void press(QWidget *page, const QPoint &p)
{
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, p);
}

void moveTo(QWidget *page, const QPoint &p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), page->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &move);
}

} // namespace

class tst_WritingSize : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void guideShowsWhileThePenIsDown_data();
    void guideShowsWhileThePenIsDown();
    void guideStaysWhereTheGlyphStarted();
    void referenceHeightFollowsTheSetting_data();
    void referenceHeightFollowsTheSetting();
    void settingIsChosenKeptAndLeavesWrittenGlyphs();
    void settingsThatAreNoneGiveAThird_data();
    void settingsThatAreNoneGiveAThird();
    void settingIsNeverWrittenThroughALink();

private:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<QObject> m_watchers;
};

void tst_WritingSize::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
}

void tst_WritingSize::cleanup()
{
    m_watchers.reset();
    m_home.reset();
}

void tst_WritingSize::guideShowsWhileThePenIsDown_data()
{
    QTest::addColumn<int>("writingHeight");
    // The band's height on a surface 300 pixels high; 0 for none.
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("guide");

    QTest::newRow("a third of the page") << 0 << 100 << true;
    QTest::newRow("fixed 40") << 40 << 40 << true;
    QTest::newRow("fixed, taller than the surface") << 600 << 300 << true;
    // The surface's own default: the pixels stay the page's.
    QTest::newRow("guide off") << 40 << 0 << false;
}

void tst_WritingSize::guideShowsWhileThePenIsDown()
{
    QFETCH(int, writingHeight);
    QFETCH(int, band);
    QFETCH(bool, guide);
    TavroDocument document;
    TavroWidget page(nullptr, "page", &document, false);
    QVERIFY(!page.isWritingGuideShown());
    page.setDimensions(16, 4, 2);
    page.setWritingHeight(writingHeight);
    page.setWritingGuideShown(guide);
    page.resize(300, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage before = onScreen(&page);
    const int x = 20; // left of the ink
    press(&page, QPoint(150, 150));
    moveTo(&page, QPoint(170, 170));
    QImage down = onScreen(&page);
    if (band == 0) {
        QVERIFY(page.writingGuide().isNull());
        QCOMPARE(down.copy(0, 0, 140, 300), before.copy(0, 0, 140, 300));
        QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(170, 170));
        return;
    }
    const int top = qMax(0, 150 - band / 2);
    const int bottom = qMin(299, top + band - 1);
    QCOMPARE(page.writingGuide(), QRect(0, top, 300, bottom - top + 1));
    for (const int y : { top + 1, 150, bottom - 1 }) {
        QVERIFY2(isTinted(down.pixelColor(x, y)),
                 qPrintable(QStringLiteral("row %1: %2").arg(y).arg(down.pixelColor(x, y).name())));
    }
    for (const int y : { top - 3, bottom + 3 }) {
        if (y >= 0 && y < 300) {
            QCOMPARE(down.pixelColor(x, y), before.pixelColor(x, y));
        }
    }
    // The ink shows through the band, hardly darker.
    QVERIFY(down.pixelColor(160, 160).red() > 220);
    QVERIFY(down.pixelColor(160, 160).green() < 100);

    // At pen-up the band goes; the ink stays until the glyph is committed.
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(170, 170));
    QVERIFY(page.writingGuide().isNull());
    const QImage up = onScreen(&page);
    for (const int y : { top + 1, 150, bottom - 1 }) {
        QCOMPARE(up.pixelColor(x, y), before.pixelColor(x, y));
    }
    QVERIFY(up.pixelColor(160, 160).green() < 100);
    page.commitPendingGlyph();
    QCOMPARE(document.at(0).referenceHeight(), writingHeight > 0 ? writingHeight : 100);
    QCOMPARE(onScreen(&page).pixelColor(x, 150), before.pixelColor(x, 150));
}

void tst_WritingSize::guideStaysWhereTheGlyphStarted()
{
    TavroDocument document;
    TavroWidget page(nullptr, "page", &document, false);
    page.setWritingHeight(40);
    page.setWritingGuideShown(true);
    page.resize(300, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // A second stroke of the same glyph, lower down: the band is the first stroke's.
    writeStroke(&page, QPoint(100, 100), QPoint(120, 110));
    press(&page, QPoint(140, 200));
    QCOMPARE(page.writingGuide(), QRect(0, 80, 300, 40));
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(150, 210));
    // The next glyph has a band of its own.
    page.commitPendingGlyph();
    press(&page, QPoint(140, 200));
    QCOMPARE(page.writingGuide(), QRect(0, 180, 300, 40));
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(150, 210));
}

void tst_WritingSize::referenceHeightFollowsTheSetting_data()
{
    QTest::addColumn<int>("setting");
    QTest::newRow("a third of the page") << 0;
    QTest::newRow("fixed 40") << 40;
}

void tst_WritingSize::referenceHeightFollowsTheSetting()
{
    QFETCH(int, setting);
    QVERIFY(TavroWritingSize::save(setting));
    Tavro window;
    QCOMPARE(window.writingSize()->height(), setting);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One glyph in a small window, one in a bigger one.
    QList<int> surfaces;
    for (const QSize size : { QSize(400, 300), QSize(900, 700) }) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        surfaces << window.currentPage()->height();
        writeStroke(window.currentPage(), QPoint(30, 30), QPoint(50, 60));
        window.currentPage()->commitPendingGlyph();
    }
    QVERIFY(surfaces.at(1) > surfaces.at(0));
    const TavroDocument &page = *window.document();
    QCOMPARE(page.count(), 3);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(page.at(i).referenceHeight(), setting > 0 ? setting : surfaces.at(i) / 3);
    }
}

void tst_WritingSize::settingIsChosenKeptAndLeavesWrittenGlyphs()
{
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.writingSize()->height(), TavroWritingSize::ThirdOfThePage);
    writeStroke(window.currentPage(), QPoint(30, 30), QPoint(50, 60));
    window.currentPage()->commitPendingGlyph();
    const int third = window.currentPage()->height() / 3;
    QCOMPARE(window.document()->at(0).referenceHeight(), third);

    // "Writing Size…" in the "Edit" menu: a fixed 55 pixels.
    QAction *entry = window.findChild<QAction *>(QStringLiteral("writingSizeAction"));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("Writing Size…"));
    bool asked = false;
    whenModal<TavroWritingSizeDialog>(m_watchers.get(), [&](TavroWritingSizeDialog *dialog) {
        asked = true;
        QVERIFY(dialog->thirdButton()->isChecked());
        QVERIFY(dialog->guideBox()->isChecked());
        QCOMPARE(dialog->thirdButton()->text(), QStringLiteral("A third of the page"));
        QVERIFY(!dialog->heightBox()->isEnabled());
        dialog->fixedButton()->click();
        QVERIFY(dialog->heightBox()->isEnabled());
        dialog->heightBox()->setValue(55);
        dialog->accept();
    });
    entry->trigger();
    QVERIFY(asked);
    QCOMPARE(window.writingSize()->height(), 55);
    for (int n = 0; n < window.pageCount(); ++n) {
        QCOMPARE(page(window, n)->writingHeight(), 55);
        QVERIFY(page(window, n)->isWritingGuideShown());
    }
    QCOMPARE(QSettings(TavroSession::settingsPath(), QSettings::IniFormat)
                 .value(QStringLiteral("writing/referenceHeight"))
                 .toInt(),
             55);

    // The glyph written before keeps its height; new ones, on any page, get the new one.
    writeStroke(window.currentPage(), QPoint(30, 30), QPoint(50, 60));
    window.currentPage()->commitPendingGlyph();
    QCOMPARE(window.document()->at(0).referenceHeight(), third);
    QCOMPARE(window.document()->at(1).referenceHeight(), 55);
    window.slotNewPage();
    QCOMPARE(window.currentPage()->writingHeight(), 55);

    // The next run starts with it; the dialog shows it, and Cancel changes nothing.
    Tavro next;
    QCOMPARE(next.writingSize()->height(), 55);
    QCOMPARE(next.currentPage()->writingHeight(), 55);
    whenModal<TavroWritingSizeDialog>(m_watchers.get(), [](TavroWritingSizeDialog *dialog) {
        QVERIFY(dialog->fixedButton()->isChecked());
        QCOMPARE(dialog->heightBox()->value(), 55);
        dialog->thirdButton()->click();
        dialog->reject();
    });
    next.writingSize()->choose();
    QCOMPARE(next.writingSize()->height(), 55);
    // Back to a third of the page, without the guide, also at the next start.
    whenModal<TavroWritingSizeDialog>(m_watchers.get(), [](TavroWritingSizeDialog *dialog) {
        dialog->thirdButton()->click();
        dialog->guideBox()->setChecked(false);
        dialog->accept();
    });
    next.writingSize()->choose();
    QVERIFY(!next.currentPage()->isWritingGuideShown());
    QVERIFY(!Tavro().currentPage()->isWritingGuideShown());
    QCOMPARE(next.currentPage()->writingHeight(), next.currentPage()->height() / 3);
    QCOMPARE(TavroWritingSize::load(), TavroWritingSize::ThirdOfThePage);
}

void tst_WritingSize::settingsThatAreNoneGiveAThird_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("words") << QByteArray("big");
    QTest::newRow("negative") << QByteArray("-40");
    QTest::newRow("too small") << QByteArray("3");
    QTest::newRow("too big") << QByteArray("99999999999");
    QTest::newRow("empty") << QByteArray("");
}

void tst_WritingSize::settingsThatAreNoneGiveAThird()
{
    QFETCH(QByteArray, value);
    QVERIFY(QDir().mkpath(QFileInfo(TavroSession::settingsPath()).path()));
    writeFile(TavroSession::settingsPath(), "[writing]\nreferenceHeight=" + value + "\n");
    QCOMPARE(TavroWritingSize::load(), TavroWritingSize::ThirdOfThePage);
    Tavro window;
    QCOMPARE(window.currentPage()->writingHeight(), window.currentPage()->height() / 3);
}

void tst_WritingSize::settingIsNeverWrittenThroughALink()
{
    const QString path = TavroSession::settingsPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QString target = m_home->filePath(QStringLiteral("elsewhere.conf"));
    writeFile(target, "[writing]\nreferenceHeight=40\n");
    QVERIFY(QFile::link(target, path));
    // Neither read nor written through it.
    QCOMPARE(TavroWritingSize::load(), TavroWritingSize::ThirdOfThePage);
    QVERIFY(!TavroWritingSize::save(60));
    QCOMPARE(readFile(target), QByteArray("[writing]\nreferenceHeight=40\n"));
    QVERIFY(QFileInfo(path).isSymLink());
}

QTEST_MAIN(tst_WritingSize)
#include "tst_writingsize.moc"
