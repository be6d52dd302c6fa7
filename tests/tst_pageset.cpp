// The page set: page files kept in step with the tabs through switching, deleting, clearing
// and closing, with the memo files following their pages.

#include "tavro.h"
#include "windowtesting.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace windowtesting;

namespace {

// The page files 0, 1, 2, ... as far as they go, each as the first text on the page.
QStringList pageFiles()
{
    QStringList files;
    // The walk ends at the first missing number, so a file beyond a gap is not seen: with files 0
    // and 2 the list has one entry. A test that expects a gap has to look at each file by its
    // number.
    for (int n = 0; QFile::exists(pagePath(n)); ++n) {
        files << pageTexts(n).value(0);
    }
    return files;
}

// The memos 0 .. count - 1, "<missing>" where there is none.
QList<QByteArray> memos(int count)
{
    QList<QByteArray> result;
    // Pages may lack a memo anywhere in the row, so the caller gives the count and a gap stays
    // visible as "<missing>" in its own place.
    for (int n = 0; n < count; ++n) {
        result << memoText(n);
    }
    return result;
}

} // namespace

// QtTest runs init() and cleanup() around each test and around each row of a _data table, so no
// run sees the files of another. The tests make their window as a local variable: it is destroyed
// when the test returns, before cleanup() takes the home folder away.
class TestPageSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabSwitchSavesOldAndLoadsNew();
    void tabSwitchPutsCursorAtStart();
    void missingHomeFolderIsCreated();

    void deleteIsRefusedForLastPage();
    void deleteAskedFirst_data();
    void deleteAskedFirst();
    void deletePage_data();
    void deletePage();
    void memosFollowDeletion_data();
    void memosFollowDeletion();
    void missingPageFileStaysMissingAfterDeletion();

    void clearWithOk();
    void clearRefused_data();
    void clearRefused();

    void closeSavesCurrentPage();
    void endMarkerRestored_data();
    void endMarkerRestored();

    void pendingGlyphSurvivesTabSwitch();
    void pendingGlyphSurvivesClose();
    void pendingGlyphStaysOnDeletedPage();

    void blockedFolderWarnsOnTabSwitch();
    void blockedFolderWarnsOnClear();
    void blockedFolderAsksOnClose_data();
    void blockedFolderAsksOnClose();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void TestPageSet::init()
{
    m_home = std::make_unique<TemporaryHome>();
    // A failure here makes QtTest skip the test that would follow.
    QVERIFY(m_home->isValid());
}

void TestPageSet::cleanup()
{
    // Dropped here and not left to the next init(): assigning over a live home would build the new
    // one before the old one is destroyed.
    m_home.reset();
}

void TestPageSet::tabSwitchSavesOldAndLoadsNew()
{
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Opening the window shows page 0 without writing a file for it.
    QVERIFY(!QFile::exists(pagePath(0)));

    button(window, "tavro/space")->click();
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(window.currentPage(), page(window, 1));
    QCOMPARE(pageTexts(0), (QStringList { " ", "" }));
    QCOMPARE(texts(*window.document()), (QStringList { "b", "" }));

    // Page 1 is saved on the way back even though it was not edited.
    QVERIFY(QFile::remove(pagePath(1)));
    // With its file gone, the save of the unedited page can be seen: "b" can only come back from
    // the document in memory. Left in place, the file would read the same whether it was written
    // or not.
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(pageTexts(1), (QStringList { "b", "" }));
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));
}

void TestPageSet::tabSwitchPutsCursorAtStart()
{
    QVERIFY(writePage(0, { "a", "b" }));
    QVERIFY(writePage(1, { "c" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TavroWidget *page0 = page(window, 0);
    page0->setFocus();
    // Two steps over "a" and "b" put the cursor at index 2, on the end marker. Any place but 0
    // would do, as long as the return to 0 can be told from never having moved.
    QTest::keyClick(page0, Qt::Key_Right);
    QTest::keyClick(page0, Qt::Key_Right);
    QCOMPARE(page0->cursorIndex(), 2);

    window.tabs()->setCurrentIndex(1);
    QCOMPARE(page(window, 1)->cursorIndex(), 0);
    window.tabs()->setCurrentIndex(0);
    // The cursor was left at 2, so a page does not keep its cursor while another one is shown.
    QCOMPARE(page0->cursorIndex(), 0);
    QCOMPARE(texts(*window.document()), (QStringList { "a", "b", "" }));
}

void TestPageSet::missingHomeFolderIsCreated()
{
    // HOME/Applications does not exist: the whole path of the page folder is made.
    QVERIFY(!QFileInfo::exists(m_home->filePath("Applications")));
    // The window is never shown: constructing and closing it is enough to make the folder and
    // write page 0, which holds nothing but its end marker.
    Tavro window;
    window.close();
    QVERIFY(QFileInfo(pageFolder()).isDir());
    QCOMPARE(pageTexts(0), QStringList { "" });
}

void TestPageSet::deleteIsRefusedForLastPage()
{
    QVERIFY(writePage(0, { "a" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No box is expected. The answer stands ready so that one opened by mistake would be pressed
    // and noticed through answered().
    BoxAnswer answer(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    // Gives anything the action may have posted its turn before the test concludes that no box
    // came.
    QCoreApplication::processEvents();
    QVERIFY(!answer.answered());
    QCOMPARE(tabLabels(window), QStringList { "0" });
    QCOMPARE(texts(*window.document()), (QStringList { "a", "" }));
    QCOMPARE(pageFiles(), QStringList { "a" });
}

void TestPageSet::deleteAskedFirst_data()
{
    // The answer travels through the table as an int and is cast back to BoxAnswer::Answer in the
    // test.
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << int(BoxAnswer::Cancel);
    QTest::newRow("Escape") << int(BoxAnswer::Escape);
    QTest::newRow("box closed") << int(BoxAnswer::CloseWindow);
}

void TestPageSet::deleteAskedFirst()
{
    QFETCH(int, answer);
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The answer must be set up before the action is triggered: the box is opened and answered
    // inside trigger(), and answered() is read straight after it.
    BoxAnswer box(static_cast<BoxAnswer::Answer>(answer));
    menuAction(window, "Del Page")->trigger();
    QVERIFY(box.answered());
    QCOMPARE(box.caption(), QString("Delete Page"));
    QCOMPARE(box.text(), QString("Are you sure?"));
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QCOMPARE(box.buttons(), QMessageBox::Ok | QMessageBox::Cancel);

    // Each way of saying no must leave tabs, page count, current page, document and files as they
    // were.
    QCOMPARE(tabLabels(window), (QStringList { "0", "1" }));
    QCOMPARE(window.pageCount(), 2);
    QCOMPARE(window.currentPage(), page(window, 0));
    QCOMPARE(texts(*window.document()), (QStringList { "a", "" }));
    QCOMPARE(pageFiles(), (QStringList { "a", "b" }));
}

void TestPageSet::deletePage_data()
{
    // The number of the page to delete, then the first text of each file left, then the whole
    // document shown afterwards.
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("current");

    // Pages a, b and c; the tab widget makes the right-hand neighbour current, or the left one
    // when there is none.
    QTest::newRow("first") << 0 << QStringList { "b", "c" } << QStringList { "b", "" };
    // Deleting 1 leaves "a" as page 0, and "c" moves from 2 to 1. Tab 1 is current again and now
    // shows "c".
    QTest::newRow("middle") << 1 << QStringList { "a", "c" } << QStringList { "c", "" };
    // Nothing lies to the right of page 2, so no page is renumbered and "b" on page 1 is shown.
    QTest::newRow("last") << 2 << QStringList { "a", "b" } << QStringList { "b", "" };
}

void TestPageSet::deletePage()
{
    QFETCH(int, deleted);
    QFETCH(QStringList, files);
    QFETCH(QStringList, current);
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tabs()->setCurrentIndex(deleted);
    // An unsaved edit on the page being deleted goes with it.
    button(window, "tavro/space")->click();
    QPointer<TavroWidget> deletedPage = page(window, deleted);

    BoxAnswer box(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(box.answered());

    // A QPointer turns null only when its object is destroyed, so the widget is really gone when
    // trigger() returns and not just taken out of the tabs.
    QVERIFY(deletedPage.isNull());
    QCOMPARE(pageFiles(), files);
    QVERIFY(!QFile::exists(pagePath(2)));
    QCOMPARE(tabLabels(window), (QStringList { "0", "1" }));
    QCOMPARE(window.pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Tab position and page number must agree after the renumbering, since the page number
        // decides which file a save goes to.
        QCOMPARE(page(window, i)->pageNumber(), i);
    }
    QCOMPARE(window.currentPage(), window.tabs()->currentWidget());
    QCOMPARE(texts(*window.document()), current);
    QCOMPARE(window.currentPage()->cursorIndex(), 0);
    // The page shown takes the keys once the window is active again.
    QCOMPARE(window.focusWidget(), window.currentPage());

    // The current page's number names the file its content came from, so the next save
    // lands in the right place.
    const int number = window.currentPage()->pageNumber();
    button(window, "tavro/enter")->click();
    window.close();
    // The cursor is at the start, so the line break lands in front of the old content. In the
    // "middle" row, file 1 must read "\n", "c" and the end marker.
    QCOMPARE(pageTexts(number), QStringList { "\n" } + current);
    // In the "middle" row a page still saving under its old number 2 would leave a third file
    // here.
    QCOMPARE(pageFiles().size(), 2);
}

void TestPageSet::memosFollowDeletion_data()
{
    // Both memo lists have one entry for each page there was before the deletion, so the last
    // entry of the list after it is always missing.
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<QByteArray>>("before");
    QTest::addColumn<QList<QByteArray>>("after");

    const QByteArray none = "<missing>";
    QTest::newRow("first of three, all with memos")
        << 3 << 0 << QList<QByteArray> { "m0", "m1", "m2" }
        << QList<QByteArray> { "m1", "m2", none };
    // Memo m1 goes with page 1. Page 2 had none and becomes page 1, so place 1 is empty; m3 moves
    // from 3 to 2.
    QTest::newRow("middle of four, one without")
        << 4 << 1 << QList<QByteArray> { "m0", "m1", none, "m3" }
        << QList<QByteArray> { "m0", none, "m3", none };
    // Moving only the memos that exist is not enough: m0 would stay behind and pass to the page
    // that had no memo. It has to be removed as well.
    QTest::newRow("next page without memo leaves none")
        << 3 << 0 << QList<QByteArray> { "m0", none, "m2" }
        << QList<QByteArray> { none, "m2", none };
    QTest::newRow("last page") << 3 << 2 << QList<QByteArray> { "m0", "m1", "m2" }
                               << QList<QByteArray> { "m0", "m1", none };
    // No memo is written in this row, so the deletion has to manage without any memo to remove or
    // move.
    QTest::newRow("no memo folder") << 3 << 1 << QList<QByteArray> { none, none, none }
                                    << QList<QByteArray> { none, none, none };
}

void TestPageSet::memosFollowDeletion()
{
    QFETCH(int, pageCount);
    QFETCH(int, deleted);
    QFETCH(QList<QByteArray>, before);
    QFETCH(QList<QByteArray>, after);
    for (int n = 0; n < pageCount; ++n) {
        // Each page holds its own original number as text, which tells after the renumbering which
        // page a file came from.
        QVERIFY(writePage(n, { QString::number(n) }));
        if (before.at(n) != "<missing>") {
            writeMemo(n, before.at(n));
        }
    }
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tabs()->setCurrentIndex(deleted);

    BoxAnswer box(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(box.answered());

    QCOMPARE(memos(pageCount), after);
    // Each page still has the memo it had before, under its new number.
    for (int n = 0; n < pageCount - 1; ++n) {
        // With page 0 of three deleted, file 0 reads "1", so memo 0 must be the one that was at
        // place 1 before.
        const int oldNumber = pageTexts(n).value(0).toInt();
        QCOMPARE(memoText(n), before.at(oldNumber));
    }
}

void TestPageSet::missingPageFileStaysMissingAfterDeletion()
{
    // Page 1's file vanished while page 0 was current: after deleting page 0 the page now
    // numbered 0 is empty, and never shows the deleted page's content.
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The file is removed only after the window has opened, so page 1 still has its tab and its
    // place in the numbering.
    QVERIFY(QFile::remove(pagePath(1)));

    BoxAnswer box(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(box.answered());
    // Left in place, the file of the deleted page would be taken for the content of the page that
    // moved to number 0.
    QVERIFY(!QFile::exists(pagePath(0)));
    // The gap is moved along with the rest: "c" goes from 2 to 1 and does not close up to 0.
    QCOMPARE(pageTexts(1), (QStringList { "c", "" }));
    QVERIFY(!QFile::exists(pagePath(2)));
}

void TestPageSet::clearWithOk()
{
    QVERIFY(writePage(0, { "a", "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The cursor is moved to 1 first, so that finding it at 0 later is the work of the clearing.
    QTest::keyClick(window.currentPage(), Qt::Key_Right);

    BoxAnswer box(BoxAnswer::Ok);
    menuAction(window, "Clear Page")->trigger();
    QVERIFY(box.answered());
    QCOMPARE(box.caption(), QString("Clear Page"));
    QCOMPARE(box.text(), QString("Are you sure?"));
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QCOMPARE(box.buttons(), QMessageBox::Ok | QMessageBox::Cancel);

    // A cleared page is not an empty list: the end marker stays and reads as an empty text.
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QCOMPARE(window.currentPage()->cursorIndex(), 0);
    // Written at once, not only when the page is left.
    QCOMPARE(pageTexts(0), QStringList { "" });
}

void TestPageSet::clearRefused_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << int(BoxAnswer::Cancel);
    QTest::newRow("Escape") << int(BoxAnswer::Escape);
}

void TestPageSet::clearRefused()
{
    QFETCH(int, answer);
    QVERIFY(writePage(0, { "a", "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Moves the cursor off the start, so that a refusal which still reset it would be noticed.
    QTest::keyClick(window.currentPage(), Qt::Key_Right);

    BoxAnswer box(static_cast<BoxAnswer::Answer>(answer));
    menuAction(window, "Clear Page")->trigger();
    QVERIFY(box.answered());
    QCOMPARE(texts(*window.document()), (QStringList { "a", "b", "" }));
    QCOMPARE(window.currentPage()->cursorIndex(), 1);
    QCOMPARE(pageTexts(0), (QStringList { "a", "b", "" }));
}

void TestPageSet::closeSavesCurrentPage()
{
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tabs()->setCurrentIndex(1);
    button(window, "tavro/space")->click();
    // No answer is prepared, because a close whose save succeeds asks nothing.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(pageTexts(1), (QStringList { " ", "b", "" }));
}

void TestPageSet::endMarkerRestored_data()
{
    // The length the file is cut to. The first record takes bytes 15 to 23 and the second 24 to
    // 32, so the end marker begins at byte 33. A cut at 20 is five bytes into "a"; one at 36 keeps
    // three bytes of the end marker.
    QTest::addColumn<int>("keptBytes");
    QTest::addColumn<QStringList>("expected");

    // The file of "a", "b" and the end marker, cut short. The header is 15 bytes, each
    // one-letter text record 9 bytes.
    QTest::newRow("header only") << 15 << QStringList { "" };
    QTest::newRow("inside the first record") << 20 << QStringList { "" };
    QTest::newRow("end marker missing") << 33 << QStringList { "a", "b", "" };
    QTest::newRow("end marker cut off") << 36 << QStringList { "a", "b", "" };
}

void TestPageSet::endMarkerRestored()
{
    QFETCH(int, keptBytes);
    QFETCH(QStringList, expected);
    QVERIFY(writePage(0, { "a", "b" }));
    QFile file(pagePath(0));
    QVERIFY(file.resize(keptBytes));

    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList loaded = texts(*window.document());
    QVERIFY(window.document()->at(window.document()->count() - 1).isEndMarker());
    // A record cut off may leave a damaged character in front of the end marker; what
    // counts is that the page ends with one and can be written on.
    QCOMPARE(loaded.constLast(), QString(""));
    // Only the length is compared, and only as a lower limit, since a damaged character may add
    // one entry to those expected.
    QVERIFY(loaded.size() >= expected.size());

    // On the shortest pages there are fewer than two places to go. The cursor must not pass the
    // end marker, or the space would land behind it.
    QTest::keyClick(window.currentPage(), Qt::Key_Right);
    QTest::keyClick(window.currentPage(), Qt::Key_Right);
    button(window, "tavro/space")->click();
    QCOMPARE(texts(*window.document()).constLast(), QString(""));
    QVERIFY(texts(*window.document()).contains(" "));
    window.close();
    QCOMPARE(pageTexts(0).constLast(), QString(""));
    // Where the space lands depends on how much of the page was loaded, so the test asks only that
    // it is there.
    QVERIFY(pageTexts(0).contains(" "));
}

void TestPageSet::pendingGlyphSurvivesTabSwitch()
{
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TavroWidget *page0 = page(window, 0);
    writeStroke(page0, QPoint(20, 20), QPoint(60, 60));
    // Makes sure the stroke is still waiting. Had it been committed already, the rest would pass
    // without testing the switch.
    QVERIFY(page0->hasPendingGlyph());

    window.tabs()->setCurrentIndex(1);
    QVERIFY(!page0->hasPendingGlyph());
    // The glyph has to be committed before page 0 is saved and the document is loaded with page 1.
    // Any later, and it would be missing from this file or end up among the texts of page 1.
    QCOMPARE(pageTexts(0), (QStringList { "<stroke>", "" }));
    QCOMPARE(texts(*window.document()), (QStringList { "b", "" }));
    // The commit timer is stopped, so nothing arrives later on the page now current.
    QVERIFY(!page(window, 1)->hasPendingGlyph());
}

void TestPageSet::pendingGlyphSurvivesClose()
{
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    writeStroke(window.currentPage(), QPoint(20, 20), QPoint(60, 60));
    QVERIFY(window.currentPage()->hasPendingGlyph());
    // Nothing else commits the glyph here, so closing must do it before it saves.
    QVERIFY(window.close());
    QCOMPARE(pageTexts(0), (QStringList { "<stroke>", "" }));
}

void TestPageSet::pendingGlyphStaysOnDeletedPage()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    writeStroke(window.currentPage(), QPoint(20, 20), QPoint(60, 60));

    BoxAnswer box(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(box.answered());
    // The document now holds "b" alone: the pending stroke was not committed into the page that
    // took the deleted one's place.
    QCOMPARE(texts(*window.document()), (QStringList { "b", "" }));
    QCOMPARE(pageFiles(), QStringList { "b" });
}

void TestPageSet::blockedFolderWarnsOnTabSwitch()
{
    // A plain file where the Applications folder should be: no page can be saved.
    QFile blocker(m_home->filePath("Applications"));
    // Opening for writing creates the file. No folder can be made below a plain file, so saving
    // fails until it is removed.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button(window, "tavro/space")->click();

    BoxAnswer box(BoxAnswer::Ok);
    // The new page is to be shown at once, which first requires page 0 to be saved. That save
    // fails, so the page is added but not switched to.
    menuAction(window, "New Page")->trigger();
    QVERIFY(box.answered());
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QVERIFY2(box.text().startsWith("Page 0 could not be saved"), qPrintable(box.text()));
    // The page that could not be saved stays current, its edits intact in the document.
    QCOMPARE(window.pageCount(), 2);
    QCOMPARE(window.currentPage(), page(window, 0));
    // The tab bar has to be back at 0 too, or it would point at a page other than the one in the
    // document.
    QCOMPARE(window.tabs()->currentIndex(), 0);
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));

    // Once the folder can be made, the next switch writes the page.
    QVERIFY(QFile::remove(m_home->filePath("Applications")));
    // The page added by the refused switch is still there as tab 1, and the same window recovers
    // without being opened again.
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(window.currentPage(), page(window, 1));
    QCOMPARE(pageTexts(0), (QStringList { " ", "" }));
    QCOMPARE(texts(*window.document()), QStringList { "" });
}

void TestPageSet::blockedFolderWarnsOnClear()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Switching saves page 0, so it has to happen while the folder can still be written. It also
    // makes the warning name page 1, which shows that the number is that of the current page.
    window.tabs()->setCurrentIndex(1);
    // Block the folder only now.
    QVERIFY(QDir(pageFolder()).removeRecursively());
    QFile blocker(pageFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Two boxes follow each other within one trigger(): the question first, then the warning that
    // the cleared page could not be saved.
    BoxAnswer boxes({ BoxAnswer::Ok, BoxAnswer::Ok });
    menuAction(window, "Clear Page")->trigger();
    QVERIFY(boxes.answered());
    QCOMPARE(boxes.texts().value(0), QString("Are you sure?"));
    QCOMPARE(boxes.icons().value(1), QMessageBox::Warning);
    QVERIFY2(boxes.texts().value(1).startsWith("Page 1 could not be saved"),
             qPrintable(boxes.texts().value(1)));
    // The clearing stands in memory although it did not reach the disk.
    QCOMPARE(texts(*window.document()), QStringList { "" });
}

void TestPageSet::blockedFolderAsksOnClose_data()
{
    QTest::addColumn<int>("answer");
    // Stands both for what close() returns and for whether the window is hidden afterwards.
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ok closes anyway") << int(BoxAnswer::Ok) << true;
    QTest::newRow("Cancel keeps it open") << int(BoxAnswer::Cancel) << false;
    QTest::newRow("Escape keeps it open") << int(BoxAnswer::Escape) << false;
}

void TestPageSet::blockedFolderAsksOnClose()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFile blocker(m_home->filePath("Applications"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button(window, "tavro/space")->click();

    BoxAnswer box(static_cast<BoxAnswer::Answer>(answer));
    // The box is opened and answered inside close(), whose result tells whether the window
    // accepted being closed.
    QCOMPARE(window.close(), closes);
    QVERIFY(box.answered());
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QCOMPARE(box.buttons(), QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY2(box.text().startsWith("Page 0 could not be saved"), qPrintable(box.text()));
    QCOMPARE(window.isVisible(), !closes);
    // Kept open, the page is still there to be saved elsewhere or later.
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));
    if (!closes) {
        // With the folder free again, the second close saves the page and needs no answer.
        QVERIFY(blocker.remove());
        QVERIFY(window.close());
        QCOMPARE(pageTexts(0), (QStringList { " ", "" }));
    }
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(TestPageSet)
#include "tst_pageset.moc"
