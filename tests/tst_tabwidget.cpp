// The page tabs: drawn as Qt's own tab widget draws them while they fit, and while they do
// not, scrolled so that the current tab shows whole, with clicks, arrows and relabels
// finding the right tab wherever the row is scrolled.

#include "tavrotabbar.h"
#include "tavrotabwidget.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

class tst_TabWidget : public QObject
{
    Q_OBJECT

private slots:
    void fewTabsLookAsQtDrawsThem_data();
    void fewTabsLookAsQtDrawsThem();
    void currentTabIsScrolledIntoView();
    void clicksAndArrowsFindTheTabsInView();
    void relabelMovesTheTabsAfterIt();
    void removingTabsKeepsACurrentOne();
    void ctrlTabGoesRound();
    void wheelStepsGoToTheNeighbours();
};

namespace {

// Both tab widgets in one window, so that both are drawn as active.
struct SideBySide
{
    QWidget window;
    QTabWidget *qt = new QTabWidget(&window);
    TavroTabWidget *ours = new TavroTabWidget(&window);

    explicit SideBySide(const QStringList &labels, const QSize &size)
    {
        for (const QString &label : labels) {
            qt->addTab(new QWidget, label);
            ours->addTab(new QWidget, label);
        }
        qt->setGeometry(QRect(QPoint(0, 0), size));
        ours->setGeometry(QRect(QPoint(0, size.height()), size));
        window.resize(size.width(), 2 * size.height());
    }
};

std::unique_ptr<TavroTabWidget> shownTabs(int count, const QSize &size)
{
    auto tabs = std::make_unique<TavroTabWidget>();
    for (int k = 0; k < count; ++k) {
        tabs->addTab(new QWidget, QString::number(k));
    }
    tabs->resize(size);
    tabs->show();
    if (!QTest::qWaitForWindowExposed(tabs.get())) {
        return nullptr;
    }
    return tabs;
}

// The tab's rectangle lies wholly in the part of the bar the tabs are shown in.
bool wholeInView(const TavroTabBar &bar, int index)
{
    const auto *left = bar.findChild<QToolButton *>(QStringLiteral("ScrollLeftButton"));
    const int viewEnd = left && left->isVisible() ? left->x() : bar.width();
    const QRect tab = bar.tabRect(index);
    return tab.left() >= 0 && tab.left() + tab.width() <= viewEnd;
}

} // namespace

void tst_TabWidget::fewTabsLookAsQtDrawsThem_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("current");
    QTest::newRow("one tab") << QStringList { "0" } << 0;
    QTest::newRow("first current") << QStringList { "0", "1", "2" } << 0;
    QTest::newRow("middle current") << QStringList { "0", "1", "2" } << 1;
    QTest::newRow("last current") << QStringList { "0", "1", "2", "3" } << 3;
    QTest::newRow("wide labels") << QStringList { "8", "9", "10", "11", "999" } << 2;
}

void tst_TabWidget::fewTabsLookAsQtDrawsThem()
{
    QFETCH(QStringList, labels);
    QFETCH(int, current);
    SideBySide both(labels, QSize(320, 120));
    both.qt->setCurrentIndex(current);
    both.ours->setCurrentIndex(current);
    both.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));

    QCOMPARE(both.ours->sizeHint(), both.qt->sizeHint());
    QCOMPARE(both.ours->minimumSizeHint(), both.qt->minimumSizeHint());
    QCOMPARE(both.ours->tabBar()->geometry(), both.qt->tabBar()->geometry());
    for (int k = 0; k < labels.size(); ++k) {
        QCOMPARE(both.ours->tabBar()->tabRect(k), both.qt->tabBar()->tabRect(k));
    }
    QCOMPARE(both.ours->currentWidget()->geometry(), both.qt->currentWidget()->geometry());
    QCOMPARE(both.ours->grab().toImage(), both.qt->grab().toImage());
}

void tst_TabWidget::currentTabIsScrolledIntoView()
{
    const auto tabs = shownTabs(500, QSize(300, 120));
    QVERIFY(tabs);
    TavroTabBar *bar = tabs->tabBar();
    const auto *right = bar->findChild<QToolButton *>(QStringLiteral("ScrollRightButton"));
    QVERIFY(right && right->isVisible());
    QVERIFY(wholeInView(*bar, 0));

    for (int index : { 250, 499, 3, 498, 0 }) {
        tabs->setCurrentIndex(index);
        QCOMPARE(tabs->currentIndex(), index);
        QVERIFY2(wholeInView(*bar, index), qPrintable(QString::number(index)));
    }
    // A bar wide enough for every tab shows them all, unscrolled and without arrows.
    const auto few = shownTabs(3, QSize(300, 120));
    QVERIFY(few);
    QVERIFY(
        !few->tabBar()->findChild<QToolButton *>(QStringLiteral("ScrollRightButton"))->isVisible());
    QCOMPARE(few->tabBar()->tabRect(0).left(), 0);
}

void tst_TabWidget::clicksAndArrowsFindTheTabsInView()
{
    const auto tabs = shownTabs(500, QSize(300, 120));
    QVERIFY(tabs);
    TavroTabBar *bar = tabs->tabBar();
    QSignalSpy changed(tabs.get(), &TavroTabWidget::currentChanged);
    tabs->setCurrentIndex(300);
    QCOMPARE(changed.count(), 1);

    // Every tab in view is the one a click on it picks, and the page it shows is its own.
    for (int index = 0; index < bar->count(); ++index) {
        if (!wholeInView(*bar, index)) {
            continue;
        }
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
        QCOMPARE(tabs->currentWidget(), tabs->widget(index));
        QCOMPARE(bar->tabAt(bar->tabRect(index).center()), index);
    }

    // The right arrow brings the tab cut off at the right into view, the left one back.
    auto *right = bar->findChild<QToolButton *>(QStringLiteral("ScrollRightButton"));
    auto *left = bar->findChild<QToolButton *>(QStringLiteral("ScrollLeftButton"));
    const int firstBefore = bar->tabAt(QPoint(1, bar->height() / 2));
    int cutOff = -1;
    for (int index = firstBefore + 1; index < bar->count(); ++index) {
        if (!wholeInView(*bar, index)) {
            cutOff = index;
            break;
        }
    }
    QVERIFY(cutOff > firstBefore);
    right->click();
    QVERIFY(wholeInView(*bar, cutOff));
    QVERIFY(bar->tabAt(QPoint(1, bar->height() / 2)) > firstBefore);
    left->click();
    left->click();
    QVERIFY(bar->tabAt(QPoint(1, bar->height() / 2)) <= firstBefore);
    // The arrows only scroll: the current tab stays.
    QCOMPARE(tabs->currentIndex(), bar->currentIndex());
    QCOMPARE(tabs->currentWidget(), tabs->widget(tabs->currentIndex()));
}

void tst_TabWidget::relabelMovesTheTabsAfterIt()
{
    const auto tabs = shownTabs(40, QSize(2000, 120));
    QVERIFY(tabs);
    TavroTabBar *bar = tabs->tabBar();
    const QRect before = bar->tabRect(30);
    QStringList longer;
    for (int k = 10; k < 20; ++k) {
        longer << QStringLiteral("page %1").arg(k);
    }
    tabs->setTabTexts(10, longer);
    QCOMPARE(tabs->tabText(9), QStringLiteral("9"));
    QCOMPARE(tabs->tabText(10), QStringLiteral("page 10"));
    QCOMPARE(tabs->tabText(20), QStringLiteral("20"));
    QVERIFY(bar->tabRect(30).left() > before.left());
    QCOMPARE(bar->tabRect(30).width(), before.width());
    QCOMPARE(bar->tabRect(10).right() + 1, bar->tabRect(11).left());
    QCOMPARE(bar->tabAt(bar->tabRect(30).center()), 30);
    QCOMPARE(bar->sizeHint().width(), bar->tabRect(39).right() + 1);
}

void tst_TabWidget::removingTabsKeepsACurrentOne()
{
    const auto tabs = shownTabs(5, QSize(300, 120));
    QVERIFY(tabs);
    QWidget *third = tabs->widget(2);
    tabs->setCurrentIndex(2);

    // A tab before the current one: the current page stays, one place further left.
    delete tabs->widget(0);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->currentWidget(), third);

    // The current one: the page after it takes its place; the last: the one before it.
    QWidget *next = tabs->widget(2);
    tabs->removeTab(1);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->currentWidget(), next);
    QCOMPARE(tabs->tabText(1), QStringLiteral("3"));
    tabs->setCurrentIndex(2);
    tabs->removeTab(2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->currentWidget(), tabs->widget(1));
    delete third;

    QPointer<QWidget> first = tabs->widget(0);
    tabs->deleteAllPages();
    QVERIFY(!first);
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(tabs->currentIndex(), -1);
}

void tst_TabWidget::ctrlTabGoesRound()
{
    const auto tabs = shownTabs(3, QSize(300, 120));
    QVERIFY(tabs);
    tabs->setCurrentIndex(2);
    QTest::keyClick(tabs.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tabs.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->currentIndex(), 2);
}

void tst_TabWidget::wheelStepsGoToTheNeighbours()
{
    const auto tabs = shownTabs(3, QSize(300, 120));
    QVERIFY(tabs);
    TavroTabBar *bar = tabs->tabBar();
    const auto turn = [bar](int angle) {
        const QPointF at = bar->tabRect(0).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
    };
    turn(-QWheelEvent::DefaultDeltasPerStep);
    QCOMPARE(tabs->currentIndex(), 1);
    // Half steps add up to one.
    turn(-QWheelEvent::DefaultDeltasPerStep / 2);
    QCOMPARE(tabs->currentIndex(), 1);
    turn(-QWheelEvent::DefaultDeltasPerStep / 2);
    QCOMPARE(tabs->currentIndex(), 2);
    // No further than the last tab, and back.
    turn(-QWheelEvent::DefaultDeltasPerStep);
    QCOMPARE(tabs->currentIndex(), 2);
    turn(QWheelEvent::DefaultDeltasPerStep);
    QCOMPARE(tabs->currentIndex(), 1);
}

QTEST_MAIN(tst_TabWidget)
#include "tst_tabwidget.moc"
