// The main window as it is built: menus, tool bars, page discovery, sizes, point selection,
// two-line mode and the command buttons.

#include "qpemenubar.h"
#include "qpetoolbar.h"
#include "tavro.h"
#include "windowtesting.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace windowtesting;

namespace {

// Takes the first QActionGroup below the window, so the size entries have to stay in the group
// that findChildren() lists first. A text that no entry has gives nullptr; the callers use the
// result at once, so they pass only texts from the Size menu, such as "24".
QAction *sizeAction(const Tavro &window, const QString &text)
{
    for (QAction *action : window.findChildren<QActionGroup *>().value(0)->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// One list for the whole size lets a single QCOMPARE check all three numbers. The order is height,
// gap between characters, gap between lines: a fresh page gives { 16, 4, 2 }. In the expected
// values the first gap is a quarter of the height and the second an eighth, rounded down.
QList<int> dimensions(const TavroWidget *page)
{
    return { page->charHeight(), page->charSpacing(), page->lineSpacing() };
}

} // namespace

// Each test builds its own window as a local variable. Page files have to be written before that,
// because the constructor looks for them: the tabs are already complete when it returns.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithOnePageWithoutFiles();
    void discoversPagesUpToFirstGap_data();
    void discoversPagesUpToFirstGap();
    void newPagesAfterGapShowTheirFiles();
    void menuHoldsTheEntriesInOrder();
    void buttonToolBarHoldsTheButtonsInOrder();
    void toolBarsAreFixed();
    void sizeEntryChangesCurrentPageOnly_data();
    void sizeEntryChangesCurrentPageOnly();
    void sizeMarkFollowsThePage();
    void newPageStartsAt16WhateverTheMark();
    void pointSelectionOutlivesTabSwitch();
    void twoLineButtonReachesEveryPage();
    void spaceButtonReachesOnlyCurrentPage();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

// Qt Test calls this before every test function and every data row, so page files left by one are
// not found by the next. When the check fails, the test function itself is not run.
void TestMainWindow::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
}

// The test's local window is already destroyed here, so whatever it wrote as it closed went into
// the home that is removed now.
void TestMainWindow::cleanup()
{
    m_home.reset();
}

void TestMainWindow::startsWithOnePageWithoutFiles()
{
    Tavro window;
    window.show();
    // Waits for an active window, not just an exposed one: hasFocus() below can be true only in
    // the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(tabLabels(window), QStringList { "0" });
    QCOMPARE(window.pageCount(), 1);
    QCOMPARE(window.currentPage(), page(window, 0));
    QCOMPARE(window.currentPage()->pageNumber(), 0);
    // An empty page still has one element, whose text is empty. A page with content ends in the
    // same element, which is why a file with "0" reads as { "0", "" } in the other tests.
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QCOMPARE(dimensions(window.currentPage()), (QList<int> { 16, 4, 2 }));
    // The focus may arrive only after more events, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(window.currentPage()->hasFocus());
    // Nothing is written before the page is left or the window closes.
    QVERIFY(!QFile::exists(pagePath(0)));
    QVERIFY(window.objectName().isEmpty());
}

// Page 0 is there with or without a file; from 1 on, the first number without a file ends the
// search. So { 0, 1, 2, 5 } stops at 3 and leaves out 5, { 1 } gives 0 and 1, and { 2 } gives only
// 0, because 1 is missing.
void TestMainWindow::discoversPagesUpToFirstGap_data()
{
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("0, 1, 2 and 5 give 0 to 2")
        << QList<int> { 0, 1, 2, 5 } << QStringList { "0", "1", "2" };
    QTest::newRow("1 without 0 gives 0 and 1") << QList<int> { 1 } << QStringList { "0", "1" };
    QTest::newRow("only 0") << QList<int> { 0 } << QStringList { "0" };
    QTest::newRow("only 2") << QList<int> { 2 } << QStringList { "0" };
}

void TestMainWindow::discoversPagesUpToFirstGap()
{
    QFETCH(QList<int>, files);
    QFETCH(QStringList, tabs);
    // Each file holds its own number as text, so the last check can tell page 0's content from
    // that of another page.
    for (int n : files) {
        QVERIFY(writePage(n, { QString::number(n) }));
    }

    Tavro window;
    QCOMPARE(tabLabels(window), tabs);
    QCOMPARE(window.pageCount(), tabs.size());
    // Tab position and page number have to agree all the way, as the pages have no gaps between
    // them.
    for (int i = 0; i < window.pageCount(); ++i) {
        QCOMPARE(page(window, i)->pageNumber(), i);
    }
    QCOMPARE(window.tabs()->currentIndex(), 0);
    QCOMPARE(window.currentPage(), page(window, 0));
    // The document holds page 0: its file's content, or the empty page.
    const QStringList page0 = files.contains(0) ? QStringList { "0", "" } : QStringList { "" };
    QCOMPARE(texts(*window.document()), page0);
}

// New Page takes the number after the last tab and loads a file that already has it. Starting from
// 0 to 2, the first two triggers give the empty pages 3 and 4; the third reaches 5 and shows the
// file that the search at the start had passed over.
void TestMainWindow::newPagesAfterGapShowTheirFiles()
{
    for (int n : { 0, 1, 2, 5 }) {
        QVERIFY(writePage(n, { QStringLiteral("file %1").arg(n) }));
    }
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction *newPage = menuAction(window, "New Page");
    QVERIFY(newPage);

    newPage->trigger();
    QCOMPARE(window.currentPage()->pageNumber(), 3);
    QCOMPARE(texts(*window.document()), QStringList { "" });
    newPage->trigger();
    QCOMPARE(window.currentPage()->pageNumber(), 4);
    QCOMPARE(texts(*window.document()), QStringList { "" });
    newPage->trigger();
    QCOMPARE(window.currentPage()->pageNumber(), 5);
    QCOMPARE(texts(*window.document()), (QStringList { "file 5", "" }));

    QCOMPARE(tabLabels(window), (QStringList { "0", "1", "2", "3", "4", "5" }));
    QCOMPARE(window.pageCount(), 6);
    QCOMPARE(window.tabs()->currentWidget(), window.currentPage());
    // Leaving pages 3 and 4 gave them files, so they are found again at the next start.
    QCOMPARE(pageTexts(3), QStringList { "" });
    QCOMPARE(pageTexts(4), QStringList { "" });
}

void TestMainWindow::menuHoldsTheEntriesInOrder()
{
    Tavro window;
    const QList<QPEMenuBar *> menuBars = window.findChildren<QPEMenuBar *>();
    QCOMPARE(menuBars.size(), 1);
    // The menu bar sits inside a tool bar. A native one would be taken out of the window on
    // platforms with a global menu bar, and the tool bar would be left empty.
    QVERIFY(!menuBars.first()->isNativeMenuBar());
    QVERIFY(qobject_cast<QPEToolBar *>(menuBars.first()->parentWidget()));

    // "Edit" (Undo, Redo), "View" and "Help" go beside the design's menu; tst_undo and
    // tst_shell check them. Each has a mnemonic, which the menu bar shows underlined, not as
    // a '&'.
    const QList<QAction *> top = menuBars.first()->actions();
    QCOMPARE(top.size(), 4);
    QCOMPARE(top.first()->text(), QString("&Menu"));
    QCOMPARE(top.at(1)->text(), QString("&Edit"));
    QCOMPARE(top.at(2)->text(), QString("&View"));
    QCOMPARE(top.at(3)->text(), QString("&Help"));
    QMenu *menu = top.first()->menu();
    QVERIFY(menu);
    // The menu belongs to the window, not to the menu bar that shows it.
    QCOMPARE(menu->parent(), &window);

    QStringList entries;
    for (QAction *action : menu->actions()) {
        // Separators go into the list as well, so the comparison below also fixes where the groups
        // begin and end.
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
        if (!action->isSeparator()) {
            QVERIFY(!action->isCheckable());
        }
    }
    // The design's entries come first, in its order; the ones added follow them.
    QCOMPARE(entries,
             (QStringList { "New Page", "Del Page", "Clear Page", "---", "Size", "Export PNG",
                            "Memo", "---", "Export PDF…", "Print…", "---", "Next Page",
                            "Previous Page", "---", "Quit" }));

    // The index counts separators: New Page, Del Page, Clear Page and the first separator are 0 to
    // 3, so Size is 4. An entry put in before it has to move this number too.
    QMenu *sizeMenu = menu->actions().at(4)->menu();
    QVERIFY(sizeMenu);
    QStringList sizes;
    QStringList marked;
    for (QAction *action : sizeMenu->actions()) {
        sizes << action->text();
        QVERIFY(action->isCheckable());
        QVERIFY(action->actionGroup());
        QVERIFY(action->actionGroup()->isExclusive());
        // All checked entries are collected, not just the first, so the comparison fails both when
        // no size is marked and when two are.
        if (action->isChecked()) {
            marked << action->text();
        }
    }
    QCOMPARE(sizes, (QStringList { "12", "16", "24", "32", "48" }));
    QCOMPARE(marked, QStringList { "16" });
}

void TestMainWindow::buttonToolBarHoldsTheButtonsInOrder()
{
    Tavro window;
    const QList<QPEToolBar *> toolBars = window.findChildren<QPEToolBar *>();
    QCOMPARE(toolBars.size(), 2);
    // The menu's tool bar is first in the list and the buttons' second; toolBarsAreFixed() counts
    // on the same order.
    QPEToolBar *buttonBar = toolBars.at(1);

    QStringList order;
    for (QAction *action : buttonBar->actions()) {
        if (action->isSeparator()) {
            order << QStringLiteral("---");
        } else if (auto *toolButton
                   = qobject_cast<QToolButton *>(buttonBar->widgetForAction(action))) {
            order << toolButton->objectName();
            QVERIFY(!toolButton->icon().isNull());
            if (toolButton->defaultAction()) {
                // Undo and Redo show their actions' text and state; tst_undo checks them.
                continue;
            }
            QVERIFY(toolButton->text().isEmpty());
            // Only these two switch a mode on and off, so only they may be checkable; the others
            // act once per click. All of them start unchecked and enabled.
            const bool toggles = toolButton->objectName() == QLatin1String("tavro/point")
                || toolButton->objectName() == QLatin1String("tavro/two");
            QCOMPARE(toolButton->isCheckable(), toggles);
            QVERIFY(!toolButton->isChecked());
            QVERIFY(toolButton->isEnabled());
        }
    }
    QCOMPARE(order,
             (QStringList { "tavro/point", "tavro/two", "---", "tavro/space", "tavro/backspace",
                            "tavro/delline", "tavro/enter", "---", "tavro/undo", "tavro/redo" }));
}

void TestMainWindow::toolBarsAreFixed()
{
    Tavro window;
    window.show();
    // The geometry compared at the end exists only once the window has been laid out, so it has to
    // be shown first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QPEToolBar *> toolBars = window.findChildren<QPEToolBar *>();
    QCOMPARE(toolBars.size(), 2);
    for (QPEToolBar *toolBar : toolBars) {
        QVERIFY(!toolBar->isMovable());
        QCOMPARE(window.toolBarArea(toolBar), Qt::TopToolBarArea);
        // Without this policy a right click on a tool bar would reach the main window, whose
        // standard menu lets the user hide tool bars.
        QCOMPARE(toolBar->contextMenuPolicy(), Qt::PreventContextMenu);
    }
    // The menu tool bar has the top row to itself, the buttons sit below it.
    QVERIFY(toolBars.at(0)->isHorizontalStretchable());
    // The break puts the second bar on a new row; the geometry check after it confirms that the
    // layout followed.
    QCOMPARE(window.toolBarBreak(toolBars.at(1)), true);
    QVERIFY(toolBars.at(0)->geometry().bottom() < toolBars.at(1)->geometry().top());
}

// There is no row for 16, as every page starts with it and nothing would change. The row for 12
// shows the rounding: 12 / 4 is 3, and 12 / 8 is 1.5, which becomes 1.
void TestMainWindow::sizeEntryChangesCurrentPageOnly_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("12") << "12" << QList<int> { 12, 3, 1 };
    QTest::newRow("24") << "24" << QList<int> { 24, 6, 3 };
    QTest::newRow("32") << "32" << QList<int> { 32, 8, 4 };
    QTest::newRow("48") << "48" << QList<int> { 48, 12, 6 };
}

void TestMainWindow::sizeEntryChangesCurrentPageOnly()
{
    QFETCH(QString, entry);
    QFETCH(QList<int>, expected);
    QVERIFY(writePage(1, {}));
    QVERIFY(writePage(2, {}));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The middle one of three pages is current, so a size that spread to a neighbour on either
    // side would be seen. Page 0 needs no file.
    window.tabs()->setCurrentIndex(1);

    sizeAction(window, entry)->trigger();

    QCOMPARE(dimensions(page(window, 1)), expected);
    QCOMPARE(dimensions(page(window, 0)), (QList<int> { 16, 4, 2 }));
    QCOMPARE(dimensions(page(window, 2)), (QList<int> { 16, 4, 2 }));
    QVERIFY(sizeAction(window, entry)->isChecked());
}

// The mark only displays the current page's size, so a tab switch has to move it without setting a
// size on any page. If it stayed on 32 after the switch to page 0, it would show a size that page
// 0 does not have.
void TestMainWindow::sizeMarkFollowsThePage()
{
    QVERIFY(writePage(1, {}));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tabs()->setCurrentIndex(1);
    sizeAction(window, "32")->trigger();
    QCOMPARE(dimensions(page(window, 1)), (QList<int> { 32, 8, 4 }));

    // Back on page 0 the mark shows page 0's size, and no page changed.
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(dimensions(page(window, 0)), (QList<int> { 16, 4, 2 }));
    QVERIFY(sizeAction(window, "16")->isChecked());
    QCOMPARE(dimensions(page(window, 1)), (QList<int> { 32, 8, 4 }));

    // So choosing 32 now gives page 0 that size at once.
    sizeAction(window, "32")->trigger();
    QVERIFY(sizeAction(window, "32")->isChecked());
    QCOMPARE(dimensions(page(window, 0)), (QList<int> { 32, 8, 4 }));

    // Choosing the entry that carries the mark keeps the page's size.
    sizeAction(window, "32")->trigger();
    QCOMPARE(dimensions(page(window, 0)), (QList<int> { 32, 8, 4 }));

    // Both pages have 32 by now, so the mark stays where it is across this switch.
    window.tabs()->setCurrentIndex(1);
    QVERIFY(sizeAction(window, "32")->isChecked());
}

void TestMainWindow::newPageStartsAt16WhateverTheMark()
{
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Page 0 gets a size other than the default, so a new page that took over its size or the
    // marked one would show 48 and not 16.
    sizeAction(window, "48")->trigger();
    QCOMPARE(dimensions(page(window, 0)), (QList<int> { 48, 12, 6 }));

    menuAction(window, "New Page")->trigger();
    QCOMPARE(window.currentPage(), page(window, 1));
    QCOMPARE(dimensions(page(window, 1)), (QList<int> { 16, 4, 2 }));
    // The mark shows the new page's size.
    QVERIFY(sizeAction(window, "16")->isChecked());
}

void TestMainWindow::pointSelectionOutlivesTabSwitch()
{
    QVERIFY(writePage(1, {}));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton *point = button(window, "tavro/point");
    TavroWidget *page0 = page(window, 0);
    // Watches page 0 only. It is created before the click that starts the selection, so the count
    // at the end covers the whole test.
    QSignalSpy selected(page0, &TavroWidget::pointSelected);

    // The click checks the button and disables it, so a second click cannot take the selection
    // back; it is enabled again when a point has been chosen.
    point->click();
    QVERIFY(point->isChecked());
    QVERIFY(!point->isEnabled());
    QVERIFY(page0->pointSelection());

    // The selection belongs to page 0 and page 1 does not take it over, yet the button stays
    // checked and disabled because page 0 is still waiting for its point.
    window.tabs()->setCurrentIndex(1);
    QVERIFY(page0->pointSelection());
    QVERIFY(!page(window, 1)->pointSelection());
    QVERIFY(!point->isEnabled());
    QVERIFY(point->isChecked());

    // Back on page 0, the next pen release places the cursor and ends the selection.
    window.tabs()->setCurrentIndex(0);
    QVERIFY(!point->isEnabled());
    // A press and release at one spot. It must emit the signal exactly once and count as choosing
    // a point, not as writing, hence the check for a pending glyph at the end.
    QTest::mouseClick(page0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(selected.count(), 1);
    QVERIFY(!page0->pointSelection());
    QVERIFY(!point->isChecked());
    QVERIFY(point->isEnabled());
    QVERIFY(!page0->hasPendingGlyph());
}

void TestMainWindow::twoLineButtonReachesEveryPage()
{
    QVERIFY(writePage(1, {}));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton *two = button(window, "tavro/two");

    two->click();
    QVERIFY(two->isChecked());
    QVERIFY(page(window, 0)->twoLineMode());
    QVERIFY(page(window, 1)->twoLineMode());

    // A new page starts in one-line mode; the button keeps showing on.
    menuAction(window, "New Page")->trigger();
    QVERIFY(!page(window, 2)->twoLineMode());
    QVERIFY(two->isChecked());

    // The next toggle sets every page to the button's new state.
    two->click();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!page(window, i)->twoLineMode());
    }
    two->click();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(page(window, i)->twoLineMode());
    }
}

// The document always belongs to the current page, so a space that went astray could show up in
// another page's cursor or file. Both neighbours of page 1 are checked for that.
void TestMainWindow::spaceButtonReachesOnlyCurrentPage()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(texts(*window.document()), (QStringList { "b", "" }));

    // The space goes in front of "b" because the cursor is at 0, and the cursor then moves behind
    // it, to 1.
    button(window, "tavro/space")->click();
    // One space, at the cursor of page 1, which stands at the start after the switch.
    QCOMPARE(texts(*window.document()), (QStringList { " ", "b", "" }));
    QCOMPARE(page(window, 1)->cursorIndex(), 1);
    QCOMPARE(page(window, 0)->cursorIndex(), 0);
    QCOMPARE(page(window, 2)->cursorIndex(), 0);

    // Leaving page 1 writes its file, so the files can be compared only after this switch.
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(pageTexts(1), (QStringList { " ", "b", "" }));
    QCOMPARE(pageTexts(0), (QStringList { "a", "" }));
    QCOMPARE(pageTexts(2), (QStringList { "c", "" }));
}

// Makes the main function with an application object for the widgets. The class is declared in a
// .cpp file, so its generated meta-object code has to be included below.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
