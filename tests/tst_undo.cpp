// Undo and redo in the main window: every change of a page is one step that the "Edit"
// menu takes back to the page's former bytes and cursor and makes again; every page keeps
// its own history across tab switches, new pages and deleted pages.

#include "tavro.h"
#include "windowtesting.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace windowtesting;

namespace {

// What a step leaves: the page as its file holds it once saved, and the cursor.
struct PageState
{
    // Stays empty when the save fails, so two failed snapshots compare as equal.
    QByteArray bytes;
    // Minus one stands for no cursor taken; it remains when pageState could not save the page.
    int cursor = -1;
};

// Saves the page first and then reads its file back, so a snapshot has a side effect: the file on
// disk now matches the document. Tests that take snapshots between undo steps therefore also show
// that saving leaves the history intact.
PageState pageState(Tavro &window)
{
    const int n = window.currentPage()->pageNumber();
    if (!window.savePage(n)) {
        return {};
    }
    return { readFile(pagePath(n)), window.currentPage()->cursorIndex() };
}

// A glyph written on the current page and committed, as its timer would.
void writeGlyph(Tavro &window)
{
    TavroWidget *const surface = window.currentPage();
    writeStroke(surface, QPoint(20, 20), QPoint(40, 60));
    // A failed QVERIFY returns from this helper alone and the calling test goes on, though it is
    // marked as failed. The commit is skipped in that case.
    QVERIFY(surface->hasPendingGlyph());
    surface->commitPendingGlyph();
}

// Clears the current page through the menu and answers the question with Ok. Also holds for an
// empty page: the question is expected there too.
void clearPage(Tavro &window)
{
    // Must exist before the action is triggered, because the question has to be answered by the
    // time trigger() returns; the check below runs right after it.
    BoxAnswer answer(BoxAnswer::Ok);
    menuAction(window, "Clear Page")->trigger();
    QVERIFY(answer.answered());
}

// One operation of a table row on the current page: "glyph", "space", "enter", "bs",
// "delline" and "clear" edit it, "right" and "left" move the cursor only.
void run(Tavro &window, const QString &operation)
{
    TavroWidget *const surface = window.currentPage();
    if (operation == QLatin1String("glyph")) {
        writeGlyph(window);
    } else if (operation == QLatin1String("space")) {
        button(window, "tavro/space")->click();
    } else if (operation == QLatin1String("enter")) {
        button(window, "tavro/enter")->click();
    } else if (operation == QLatin1String("bs")) {
        button(window, "tavro/backspace")->click();
    } else if (operation == QLatin1String("delline")) {
        button(window, "tavro/delline")->click();
    } else if (operation == QLatin1String("clear")) {
        clearPage(window);
    } else if (operation == QLatin1String("right")) {
        QTest::keyClick(surface, Qt::Key_Right);
    } else if (operation == QLatin1String("left")) {
        QTest::keyClick(surface, Qt::Key_Left);
    } else {
        // A misspelt operation in a table row fails the test here instead of passing as a step
        // that changed nothing.
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
    }
}

// Tells edits from cursor moves by name alone. An edit may still change nothing, such as "bs" at
// the start of a page, so the caller compares the bytes as well.
bool isEdit(const QString &operation)
{
    return operation != QLatin1String("right") && operation != QLatin1String("left");
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls around each
// test and each data row, and the _data slots, which fill the tables. openWindow is no slot, so it
// is not run as a test.
class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editMenuBesideTheMenu();
    void undoneToTheStartAndRedoneToTheEnd_data();
    void undoneToTheStartAndRedoneToTheEnd();
    void newEditDropsTheRedoSteps();
    void pendingGlyphIsCommittedBeforeUndo();
    void pendingGlyphSetsWhatTheEntriesDo();
    void unreadablePageHasNothingToUndo();
    void keysUndoAndRedo_data();
    void keysUndoAndRedo();
    void historyStaysWithItsPageAcrossTabSwitches();
    void newPageStartsWithoutHistory();
    void deletedPageTakesOnlyItsHistory();
    void clearPageKeepsThePageUncopied();
    void undoneClearIsSavedWhenThePageIsLeft();

private:
    // A window with pages from the files written before, shown and ready for the pen.
    void openWindow();

    // Declared before the window, so that even without cleanup the window is destroyed first.
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Tavro> m_window;
};

void TestUndo::init()
{
    // Comes before anything else in a test, as pages are written and the window is opened under
    // this home.
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
}

void TestUndo::cleanup()
{
    // The window goes first, so that it does not outlive the home it was opened in.
    m_window.reset();
    m_home.reset();
}

// Call it after the page files are written, since the window is created here. If the wait for
// exposure fails, just this function returns; m_window is set by then, so the caller can still
// dereference it.
void TestUndo::openWindow()
{
    m_window = std::make_unique<Tavro>();
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestUndo::editMenuBesideTheMenu()
{
    openWindow();
    Tavro &window = *m_window;
    const QList<QAction *> top = window.findChild<QMenuBar *>()->actions();
    // Guards the at() calls below: a failed QCOMPARE leaves the test before an index out of range
    // is used.
    QCOMPARE(top.size(), 2);
    QCOMPARE(top.at(0)->text(), QString("Menu"));
    QCOMPARE(top.at(1)->text(), QString("Edit"));
    // Undo and Redo come first; the entries of other commands follow them.
    QCOMPARE(top.at(1)->menu()->actions().mid(0, 2),
             (QList<QAction *> { window.undoAction(), window.redoAction() }));

    QCOMPARE(window.undoAction()->objectName(), QString("undoAction"));
    QCOMPARE(window.redoAction()->objectName(), QString("redoAction"));
    // The README's keys whatever the platform's lists say; Alt+Backspace stays the page's.
    QCOMPARE(window.undoAction()->shortcuts(),
             (QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Z) }));
    // The comparison covers the order too: Ctrl+Shift+Z is the primary shortcut and Ctrl+Y the
    // second one.
    QCOMPARE(window.redoAction()->shortcuts(),
             (QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                    QKeySequence(Qt::CTRL | Qt::Key_Y) }));

    // Nothing to take back on a page just opened, and the buttons follow the entries.
    QToolButton *undoButton = button(window, "tavro/undo");
    QToolButton *redoButton = button(window, "tavro/redo");
    QVERIFY(undoButton && redoButton);
    QVERIFY(!undoButton->icon().isNull());
    QVERIFY(!redoButton->icon().isNull());
    // Without a step the entry reads plain "Undo"; with one, the name of the step follows, as in
    // "Undo Space" below.
    QCOMPARE(window.undoAction()->text(), QString("Undo"));
    QVERIFY(!window.undoAction()->isEnabled());
    QVERIFY(!window.redoAction()->isEnabled());
    QVERIFY(!undoButton->isEnabled());

    button(window, "tavro/space")->click();
    QCOMPARE(window.undoAction()->text(), QString("Undo Space"));
    QVERIFY(window.undoAction()->isEnabled());
    QVERIFY(undoButton->isEnabled());
    QVERIFY(!window.redoAction()->isEnabled());

    undoButton->click();
    // An empty page still has one entry, the empty text at its end. That is why each expected list
    // in these tests closes with "".
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(window.redoAction()->text(), QString("Redo Space"));
    QVERIFY(redoButton->isEnabled());
    redoButton->click();
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));
}

// Each row runs the test once with a fresh home and window. The cursor starts at 0, in front of
// the first character, so rows that edit further on move it with "right" first.
void TestUndo::undoneToTheStartAndRedoneToTheEnd_data()
{
    // The characters written to the file, without the closing empty entry that finalPage has.
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QStringList>("operations");
    // Undo steps the operations leave: edits that change nothing leave none.
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("finalPage");

    const QString stroke = QStringLiteral("<stroke>");
    QTest::newRow("glyphs") << QStringList {} << QStringList { "glyph", "glyph", "glyph" } << 3
                            << QStringList { stroke, stroke, stroke, "" };
    QTest::newRow("space and line break in the middle")
        << QStringList { "a", "b" } << QStringList { "right", "space", "enter", "glyph" } << 3
        << QStringList { "a", " ", "\n", stroke, "b", "" };
    // The first "bs" has nothing in front of the cursor. The glyph goes in at 0, the second "bs"
    // removes it, and the third is at the start again: four edits, two steps.
    QTest::newRow("backspace at the start")
        << QStringList { "a", "b" } << QStringList { "bs", "glyph", "bs", "bs" } << 2
        << QStringList { "a", "b", "" };
    QTest::newRow("backspace in the middle")
        << QStringList { "a", "b", "c" } << QStringList { "right", "right", "bs", "bs" } << 2
        << QStringList { "c", "" };
    QTest::newRow("backspace of a line break")
        << QStringList { "a", "\n", "b" } << QStringList { "right", "right", "bs" } << 1
        << QStringList { "a", "b", "" };
    // Five moves put the cursor at 5, behind "d". The first "delline" removes "c" and "d" but
    // keeps the line break; the second finds the cursor right behind the break and removes just
    // that.
    QTest::newRow("delete-line back to the line break")
        << QStringList { "a", "b", "\n", "c", "d" }
        << QStringList { "right", "right", "right", "right", "right", "delline", "delline" } << 2
        << QStringList { "a", "b", "" };
    QTest::newRow("delete-line right behind the line break")
        << QStringList { "a", "b", "\n", "c", "d" }
        << QStringList { "right", "right", "right", "delline" } << 1
        << QStringList { "a", "b", "c", "d", "" };
    // With no break in front of the cursor, the deletion reaches back to the start of the page:
    // "a" and "b" go, and "c" behind the cursor stays.
    QTest::newRow("delete-line without a line break")
        << QStringList { "a", "b", "c" } << QStringList { "right", "right", "delline" } << 1
        << QStringList { "c", "" };
    QTest::newRow("delete-line at the start")
        << QStringList { "a" } << QStringList { "delline" } << 0 << QStringList { "a", "" };
    QTest::newRow("clear page") << QStringList { "a", "\n", "b" }
                                << QStringList { "right", "right", "clear", "glyph" } << 2
                                << QStringList { stroke, "" };
    // The question is asked and answered, yet a page that was empty already gains no step.
    QTest::newRow("clear of an empty page")
        << QStringList {} << QStringList { "clear" } << 0 << QStringList { "" };
    // The first five edits give stroke, space, stroke, line break, stroke, "x" with the cursor at
    // 5. "left" and "bs" remove the break, "right" and "delline" remove the four characters before
    // "x". Then glyph, clear, glyph and enter follow: 5 + 1 + 1 + 4 = 11 steps.
    QTest::newRow("every kind of edit")
        << QStringList { "x" }
        << QStringList { "glyph", "space",   "glyph", "enter", "glyph", "left", "bs",
                         "right", "delline", "glyph", "clear", "glyph", "enter" }
        << 11 << QStringList { stroke, "\n", "" };
}

void TestUndo::undoneToTheStartAndRedoneToTheEnd()
{
    QFETCH(QStringList, page);
    QFETCH(QStringList, operations);
    QFETCH(int, steps);
    QFETCH(QStringList, finalPage);

    QVERIFY(writePage(0, page));
    // The bytes as the test wrote them, taken before the window can save the page; undoing all
    // steps has to lead back to exactly these.
    const QByteArray original = readFile(pagePath(0));
    openWindow();
    Tavro &window = *m_window;

    // The page before and after every edit that changed it.
    QList<PageState> before;
    QList<PageState> after;
    for (const QString &operation : operations) {
        // Taken right before each operation, so that the cursor includes earlier moves. In the row
        // with "right", "space", the state before the space has cursor 1, not 0.
        const PageState was = pageState(window);
        run(window, operation);
        const PageState is = pageState(window);
        if (isEdit(operation) && is.bytes != was.bytes) {
            before << was;
            after << is;
        }
    }
    // Also keeps the loops below in range, as both lists grow together and are indexed up to steps
    // - 1.
    QCOMPARE(before.size(), steps);
    QCOMPARE(texts(*window.document()), finalPage);
    const QByteArray final = readFile(pagePath(0));

    // Runs from the last step to the first: undoing step k must restore before[k], which includes
    // any cursor moves made between step k - 1 and step k.
    for (qsizetype k = steps - 1; k >= 0; --k) {
        QVERIFY(window.undoAction()->isEnabled());
        window.undoAction()->trigger();
        const PageState undone = pageState(window);
        QCOMPARE(undone.bytes, before.at(k).bytes);
        // Where the change was.
        QCOMPARE(undone.cursor, before.at(k).cursor);
    }
    // After exactly as many undos as there were changes, nothing is left, so edits without effect
    // added no hidden step.
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(readFile(pagePath(0)), original);

    // Step k made again must give after[k], with the cursor where that edit had left it.
    for (qsizetype k = 0; k < steps; ++k) {
        QVERIFY(window.redoAction()->isEnabled());
        window.redoAction()->trigger();
        const PageState redone = pageState(window);
        QCOMPARE(redone.bytes, after.at(k).bytes);
        QCOMPARE(redone.cursor, after.at(k).cursor);
    }
    QVERIFY(!window.redoAction()->isEnabled());
    QCOMPARE(readFile(pagePath(0)), final);
}

void TestUndo::newEditDropsTheRedoSteps()
{
    openWindow();
    Tavro &window = *m_window;
    button(window, "tavro/space")->click();
    button(window, "tavro/enter")->click();
    window.undoAction()->trigger();
    QVERIFY(window.redoAction()->isEnabled());

    // The undone line break was the step to redo; a new edit drops it. What remains is the space
    // and the glyph, so two undos empty the page.
    writeGlyph(window);
    QVERIFY(!window.redoAction()->isEnabled());
    QCOMPARE(window.undoAction()->text(), QString("Undo Glyph"));
    window.undoAction()->trigger();
    window.undoAction()->trigger();
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QVERIFY(!window.undoAction()->isEnabled());
}

void TestUndo::pendingGlyphIsCommittedBeforeUndo()
{
    QVERIFY(writePage(0, { "a" }));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    QTest::keyClick(surface, Qt::Key_Right);
    // Inserted at 1, behind "a", which leaves the cursor at 2; the waiting glyph belongs there.
    button(window, "tavro/space")->click();
    writeStroke(surface, QPoint(20, 20), QPoint(40, 60));
    QVERIFY(surface->hasPendingGlyph());

    // The glyph becomes a step of its own and is the one taken back; the timer is done.
    QCOMPARE(window.undoAction()->text(), QString("Undo Glyph"));
    // One trigger does both things, commit the glyph and take it back. The space before it stays,
    // which shows that the glyph was not merged into that step.
    window.undoAction()->trigger();
    QVERIFY(!surface->hasPendingGlyph());
    QCOMPARE(texts(*window.document()), (QStringList { "a", " ", "" }));
    QCOMPARE(surface->cursorIndex(), 2);
    QCOMPARE(window.redoAction()->text(), QString("Redo Glyph"));
    window.redoAction()->trigger();
    QCOMPARE(texts(*window.document()), (QStringList { "a", " ", "<stroke>", "" }));
    QCOMPARE(surface->cursorIndex(), 3);
}

void TestUndo::pendingGlyphSetsWhatTheEntriesDo()
{
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    QToolButton *undoButton = button(window, "tavro/undo");
    button(window, "tavro/space")->click();
    // Leaves the space as a step to redo, so the checks below can tell whether a waiting glyph
    // hides it or drops it.
    window.undoAction()->trigger();
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(window.redoAction()->text(), QString("Redo Space"));

    // On a page without a step, a glyph waiting for its timer is what Undo would take back,
    // and as a new change it leaves nothing to redo.
    writeStroke(surface, QPoint(20, 20), QPoint(40, 60));
    QVERIFY(window.undoAction()->isEnabled());
    QVERIFY(undoButton->isEnabled());
    QCOMPARE(window.undoAction()->text(), QString("Undo Glyph"));
    QVERIFY(!window.redoAction()->isEnabled());
    QCOMPARE(window.redoAction()->text(), QString("Redo"));

    // A further stroke of the same glyph: nothing waits while the pen is down.
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QVERIFY(!window.undoAction()->isEnabled());
    // The space is offered again, so the waiting glyph had merely hidden it; the step is dropped
    // when the glyph is committed.
    QCOMPARE(window.redoAction()->text(), QString("Redo Space"));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    QVERIFY(window.undoAction()->isEnabled());

    // The timer commits the glyph: the step it made is what Undo says, and the space that
    // could have been redone is gone.
    QTRY_VERIFY(!surface->hasPendingGlyph());
    // Same text as while the glyph waited, but now it names a step in the history.
    QCOMPARE(window.undoAction()->text(), QString("Undo Glyph"));
    QVERIFY(!window.redoAction()->isEnabled());
    undoButton->click();
    // Both strokes belonged to one glyph, so a single undo empties the page.
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(window.redoAction()->text(), QString("Redo Glyph"));
}

void TestUndo::unreadablePageHasNothingToUndo()
{
    // A folder where page 0's file should be: the page is shown empty and cannot change.
    QVERIFY(QDir().mkpath(pagePath(0)));
    QVERIFY(writePage(1, { "b" }));
    openWindow();
    Tavro &window = *m_window;
    // The page is read-only, so the stroke below leaves neither a step nor a waiting glyph for
    // Undo to offer.
    QVERIFY(window.currentPage()->editor()->isReadOnly());
    writeStroke(window.currentPage(), QPoint(20, 20), QPoint(40, 60));
    QVERIFY(!window.undoAction()->isEnabled());

    window.tabs()->setCurrentIndex(1);
    button(window, "tavro/space")->click();
    QVERIFY(window.undoAction()->isEnabled());
    window.undoAction()->trigger();
    QVERIFY(window.redoAction()->isEnabled());
    // Page 1 has a step to redo at this point; the entries must follow the switch and not keep its
    // state.
    window.tabs()->setCurrentIndex(0);
    QVERIFY(!window.undoAction()->isEnabled());
    QVERIFY(!window.redoAction()->isEnabled());
    window.tabs()->setCurrentIndex(1);
    QVERIFY(window.redoAction()->isEnabled());
}

void TestUndo::keysUndoAndRedo_data()
{
    QTest::addColumn<QKeySequence>("redoKeys");

    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
}

void TestUndo::keysUndoAndRedo()
{
    QFETCH(QKeySequence, redoKeys);

    openWindow();
    Tavro &window = *m_window;
    // Shortcuts fire in the active window, so the test waits for activation before it sends keys.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    TavroWidget *const surface = window.currentPage();
    surface->setFocus();
    // Space and Return on the page make the same edits as the two buttons, one step each.
    QTest::keyClick(surface, Qt::Key_Space);
    QTest::keyClick(surface, Qt::Key_Return);
    QCOMPARE(texts(*window.document()), (QStringList { " ", "\n", "" }));

    QTest::keySequence(surface, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));
    QTest::keySequence(surface, redoKeys);
    QCOMPARE(texts(*window.document()), (QStringList { " ", "\n", "" }));
    QCOMPARE(surface->cursorIndex(), 2);
}

void TestUndo::historyStaysWithItsPageAcrossTabSwitches()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    openWindow();
    Tavro &window = *m_window;
    QTest::keyClick(window.currentPage(), Qt::Key_Right);
    writeGlyph(window);
    // Page 0 now holds "a", the stroke and a space, with the cursor at 3 after 1 and 2.
    button(window, "tavro/space")->click();

    window.tabs()->setCurrentIndex(1);
    QVERIFY(!window.undoAction()->isEnabled());
    button(window, "tavro/enter")->click();
    QCOMPARE(window.undoAction()->text(), QString("Undo Line Break"));

    // Back on page 0, whose file was loaded again: its own steps, cursor where they were.
    window.tabs()->setCurrentIndex(0);
    // Loading the page puts the cursor at 0. The undo below still sets it to 2, so the position
    // comes from the step and not from the current cursor.
    QCOMPARE(window.currentPage()->cursorIndex(), 0);
    QCOMPARE(window.undoAction()->text(), QString("Undo Space"));
    window.undoAction()->trigger();
    QCOMPARE(texts(*window.document()), (QStringList { "a", "<stroke>", "" }));
    QCOMPARE(window.currentPage()->cursorIndex(), 2);
    window.undoAction()->trigger();
    QCOMPARE(texts(*window.document()), (QStringList { "a", "" }));
    QCOMPARE(window.currentPage()->cursorIndex(), 1);
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(window.redoAction()->text(), QString("Redo Glyph"));

    window.tabs()->setCurrentIndex(1);
    // Read from the file: leaving page 0 saved the undone state, not the one before the undos.
    QCOMPARE(pageTexts(0), (QStringList { "a", "" }));
    QVERIFY(!window.redoAction()->isEnabled());
    window.undoAction()->trigger();
    QCOMPARE(texts(*window.document()), (QStringList { "b", "" }));

    // And the redo steps survive the way back too.
    window.tabs()->setCurrentIndex(0);
    // The first redo brings the glyph back and the second the space, in the order they were made.
    window.redoAction()->trigger();
    window.redoAction()->trigger();
    QCOMPARE(texts(*window.document()), (QStringList { "a", "<stroke>", " ", "" }));
}

void TestUndo::newPageStartsWithoutHistory()
{
    openWindow();
    Tavro &window = *m_window;
    button(window, "tavro/space")->click();
    window.undoAction()->trigger();
    // A new edit drops the undone space, so page 0 is left with one step to redo and none to undo.
    button(window, "tavro/enter")->click();
    window.undoAction()->trigger();
    QVERIFY(window.redoAction()->isEnabled());

    menuAction(window, "New Page")->trigger();
    QCOMPARE(window.currentPage(), page(window, 1));
    QVERIFY(!window.undoAction()->isEnabled());
    QVERIFY(!window.redoAction()->isEnabled());
    // Triggering a disabled action does nothing, so neither call may reach the history of page 0.
    window.undoAction()->trigger();
    window.redoAction()->trigger();
    QCOMPARE(texts(*window.document()), QStringList { "" });
}

void TestUndo::deletedPageTakesOnlyItsHistory()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    openWindow();
    Tavro &window = *m_window;
    // Page k gets k + 1 spaces, one step each.
    for (int k = 0; k < 3; ++k) {
        // Different numbers of steps per page, 1, 2 and 3, make a mix-up visible once the pages
        // are renumbered.
        window.tabs()->setCurrentIndex(k);
        for (int i = 0; i <= k; ++i) {
            button(window, "tavro/space")->click();
        }
    }

    // The loop ended on page 2, so the page to delete has to be selected first.
    window.tabs()->setCurrentIndex(1);
    BoxAnswer answer(BoxAnswer::Ok);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(tabLabels(window), (QStringList { "0", "1" }));

    // The page that was 2 is now 1, with its three steps.
    window.tabs()->setCurrentIndex(0);
    // Going to page 0 and back loads the renumbered page from its file, and its history must still
    // match it.
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(texts(*window.document()), (QStringList { " ", " ", " ", "c", "" }));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(window.undoAction()->isEnabled());
        window.undoAction()->trigger();
    }
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(texts(*window.document()), (QStringList { "c", "" }));

    // Page 0 lies before the deleted page and kept its number; its one step must still be there.
    window.tabs()->setCurrentIndex(0);
    window.undoAction()->trigger();
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(texts(*window.document()), (QStringList { "a", "" }));
}

void TestUndo::clearPageKeepsThePageUncopied()
{
    QStringList characters;
    // Every 60th character is a line break, the first at index 59, which gives 16 breaks among
    // 1000 characters.
    for (int i = 0; i < 1000; ++i) {
        characters << (i % 60 == 59 ? QStringLiteral("\n") : QStringLiteral("w"));
    }
    QVERIFY(writePage(0, characters));
    openWindow();
    Tavro &window = *m_window;
    QTest::keyClick(window.currentPage(), Qt::Key_Right);
    // constData() does not detach the list, so this is the address of the document's own buffer.
    // It is compared later but not read through.
    const TavroChar *const storage = window.document()->characters().constData();

    clearPage(window);
    QCOMPARE(window.document()->count(), 1);
    QCOMPARE(window.undoAction()->text(), QString("Undo Clear Page"));
    window.undoAction()->trigger();
    // The very characters come back, not a copy of them.
    QCOMPARE(window.document()->characters().constData(), storage);
    // The 1000 characters written and the empty entry at the end.
    QCOMPARE(window.document()->count(), 1001);
    QCOMPARE(window.currentPage()->cursorIndex(), 1);
    window.redoAction()->trigger();
    QCOMPARE(texts(*window.document()), QStringList { "" });
    QCOMPARE(window.currentPage()->cursorIndex(), 0);
}

void TestUndo::undoneClearIsSavedWhenThePageIsLeft()
{
    QVERIFY(writePage(0, { "a", "b" }));
    openWindow();
    Tavro &window = *m_window;
    clearPage(window);
    // The cleared page is in the file at once, without a save by the test. Undo therefore makes
    // the document differ from its file, and the page has to count as changed for the text to be
    // written on leaving.
    QCOMPARE(pageTexts(0), QStringList { "" });
    window.undoAction()->trigger();
    // A new page becomes the current one, which is how page 0 is left here.
    menuAction(window, "New Page")->trigger();
    QCOMPARE(pageTexts(0), (QStringList { "a", "b", "" }));
}

// Supplies main() with an application object and runs the slots of TestUndo. The moc include below
// is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
