// The window as a desktop program: tool tips, keys for every menu entry, the keyboard kept
// with the page, the title and the status bar, the dialogs' titles and the safe default of
// the boxes that destroy a page.

#include "tavro.h"
#include "tavroexportdialog.h"
#include "tavromemo.h"
#include "tavrosession.h"
#include "tavrostatus.h"
#include "tavrotabbar.h"
#include "windowtesting.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace windowtesting;

namespace {

QAction *action(const Tavro &window, const char *objectName)
{
    return window.findChild<QAction *>(QLatin1String(objectName));
}

QString statusField(const Tavro &window, const char *objectName)
{
    auto *label = window.statusBar()->findChild<QLabel *>(QLatin1String(objectName));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Title, page, size and save fields, as one list for one comparison.
QStringList shown(const Tavro &window)
{
    return { window.windowTitle(), statusField(window, "statusPage"),
             statusField(window, "statusSize"), statusField(window, "statusSave") };
}

QString markedSize(const Tavro &window)
{
    QAction *checked = window.findChildren<QActionGroup *>().value(0)->checkedAction();
    return checked ? checked->text() : QString();
}

// Keys the page acts on, with no modifier or with Shift (which a writer holds by accident):
// an action may not take them.
bool isPageKey(const QKeyCombination &key)
{
    static const QList<Qt::Key> pageKeys
        = { Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Left,
            Qt::Key_Right, Qt::Key_Up,        Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown };
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    if (pageKeys.contains(key.key())
        && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        return true;
    }
    // Scrolling to the start and the end of the page.
    return modifiers == Qt::ControlModifier
        && (key.key() == Qt::Key_Home || key.key() == Qt::Key_End);
}

// Makes saving fail for root too: a plain file stands where the page folder should be.
void blockPageFolder()
{
    QVERIFY(QDir(pageFolder()).removeRecursively());
    writeFile(pageFolder(), "not a folder");
}

void unblockPageFolder()
{
    QVERIFY(QFile::remove(pageFolder()));
}

// The sizes of a PDF's pages, in points, in the order of its page tree: the catalog's
// /Pages object and its /Kids, one level deep as Qt writes them. Empty when any of that is
// missing or /Count disagrees with the kids.
QList<QSizeF> pdfPageSizes(const QByteArray &pdf)
{
    const QString text = QString::fromLatin1(pdf);
    QHash<QString, QString> objects;
    static const QRegularExpression object(QStringLiteral(R"((\d+) 0 obj(.*?)endobj)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        objects.insert(match.captured(1), match.captured(2));
    }
    const auto reference = [](const QString &body, const QString &key) {
        return QRegularExpression(key + QStringLiteral(R"(\s+(\d+) 0 R)")).match(body).captured(1);
    };
    QString catalog;
    for (const QString &body : std::as_const(objects)) {
        if (body.contains(QLatin1String("/Type /Catalog"))) {
            catalog = body;
        }
    }
    const QString tree = objects.value(reference(catalog, QStringLiteral("/Pages")));
    const QString kids
        = QRegularExpression(QStringLiteral(R"(/Kids\s*\[([^\]]*)\])")).match(tree).captured(1);
    const int count
        = QRegularExpression(QStringLiteral(R"(/Count\s+(\d+))")).match(tree).captured(1).toInt();
    static const QRegularExpression kid(QStringLiteral(R"((\d+) 0 R)"));
    static const QRegularExpression mediaBox(
        QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
    QList<QSizeF> sizes;
    for (auto it = kid.globalMatch(kids); it.hasNext();) {
        const QRegularExpressionMatch box = mediaBox.match(objects.value(it.next().captured(1)));
        if (!box.hasMatch()) {
            return {};
        }
        sizes << QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble());
    }
    return sizes.size() == count ? sizes : QList<QSizeF>();
}

// A page of `breaks` line breaks: breaks + 1 lines, the last holding the end marker.
QStringList lineBreaks(int breaks)
{
    return QStringList(breaks, QStringLiteral("\n"));
}

} // namespace

class tst_Shell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolTips_data();
    void toolTips();
    void shortcuts_data();
    void shortcuts();
    void shortcutsAreUniqueAndLeaveThePageKeys();
    void pageKeysStillWriteOnThePage_data();
    void pageKeysStillWriteOnThePage();
    void altBackspaceIsBackspaceWithSomethingToUndo();
    void keysChangePages_data();
    void keysChangePages();
    void quitKeyClosesThroughCloseEvent();
    void focusStaysWithThePageAfterAButton_data();
    void focusStaysWithThePageAfterAButton();
    void focusStaysWithThePageAfterATab();
    void titleAndStatusFollowTheTabs();
    void statusTellsAFailingSave();
    void titleMarksEditsUntilSaved_data();
    void titleMarksEditsUntilSaved();
    void autosaveClearsTheMark();
    void statusAfterExportPng();
    void dialogsHaveTitles();
    void exportPdfWritesEveryPageInOrder_data();
    void exportPdfWritesEveryPageInOrder();
    void exportPdfCancelledWritesNothing_data();
    void exportPdfCancelledWritesNothing();
    void exportPdfFailureIsTold();
    void exportPdfWithAnUnreadablePageAsks_data();
    void exportPdfWithAnUnreadablePageAsks();
    void exportPngFailureGivesTheReason_data();
    void exportPngFailureGivesTheReason();
    void sizeMarkFollowsEachPage_data();
    void sizeMarkFollowsEachPage();
    void destructiveBoxesDefaultToCancel_data();
    void destructiveBoxesDefaultToCancel();
    void windowHasItsIcon();
    void sessionKeepsPlaceAndPage();
    void sessionIsWrittenOnlyToARegularFile_data();
    void sessionIsWrittenOnlyToARegularFile();
    void sessionRecordsThatAreNoneChangeNothing_data();
    void sessionRecordsThatAreNoneChangeNothing();

private:
    // The window on pages 0, 1 and 2 holding "a", "b" and "c", shown and active.
    void openThreePages();

    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Tavro> m_window;
    // Parent of the watchers of modal dialogs, so a watcher that found nothing ends here.
    std::unique_ptr<QObject> m_watchers;
};

void tst_Shell::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
}

void tst_Shell::cleanup()
{
    m_watchers.reset();
    m_window.reset();
    m_home.reset();
}

void tst_Shell::openThreePages()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    m_window = std::make_unique<Tavro>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_window->currentPage()->hasFocus());
}

void tst_Shell::toolTips_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("point") << "tavro/point"
                           << "Place the cursor: tap the page";
    QTest::newRow("two") << "tavro/two"
                         << "Two-line mode: write in the top and bottom halves in turn";
    QTest::newRow("space") << "tavro/space"
                           << "Space";
    QTest::newRow("backspace") << "tavro/backspace"
                               << "Backspace";
    QTest::newRow("delline") << "tavro/delline"
                             << "Delete back to the start of the line";
    QTest::newRow("enter") << "tavro/enter"
                           << "Line break (Return)";
}

void tst_Shell::toolTips()
{
    QFETCH(QString, button);
    QFETCH(QString, toolTip);
    Tavro window;
    auto *toolButton = window.findChild<QToolButton *>(button);
    QVERIFY(toolButton);
    QCOMPARE(toolButton->toolTip(), toolTip);
    QCOMPARE(toolButton->focusPolicy(), Qt::NoFocus);
}

void tst_Shell::shortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The first key is the one the menu shows.
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("New Page") << "newPageAction"
                              << "New Page" << QStringList { "Ctrl+T", "Ctrl+N" };
    QTest::newRow("Del Page") << "deletePageAction"
                              << "Del Page" << QStringList { "Ctrl+Shift+D" };
    QTest::newRow("Clear Page") << "clearPageAction"
                                << "Clear Page" << QStringList { "Ctrl+Shift+Del" };
    QTest::newRow("Size 12") << "size12Action"
                             << "12" << QStringList { "Ctrl+1" };
    QTest::newRow("Size 16") << "size16Action"
                             << "16" << QStringList { "Ctrl+2" };
    QTest::newRow("Size 24") << "size24Action"
                             << "24" << QStringList { "Ctrl+3" };
    QTest::newRow("Size 32") << "size32Action"
                             << "32" << QStringList { "Ctrl+4" };
    QTest::newRow("Size 48") << "size48Action"
                             << "48" << QStringList { "Ctrl+5" };
    QTest::newRow("Export PNG") << "exportPngAction"
                                << "Export PNG" << QStringList { "Ctrl+E" };
    QTest::newRow("Memo") << "memoAction"
                          << "Memo" << QStringList { "Ctrl+M" };
    QTest::newRow("Next Page") << "nextPageAction"
                               << "Next Page"
                               << QStringList { "Ctrl+PgDown", "Ctrl+Tab", "Ctrl+F6", "Forward" };
    QTest::newRow("Previous Page")
        << "previousPageAction"
        << "Previous Page"
        << QStringList { "Ctrl+PgUp", "Ctrl+Shift+Backtab", "Ctrl+Shift+F6", "Back" };
    QTest::newRow("Quit") << "quitAction"
                          << "Quit" << QStringList { "Ctrl+Q" };
    QTest::newRow("Keyboard Shortcuts") << "shortcutsAction"
                                        << "Keyboard Shortcuts" << QStringList { "F1" };
}

void tst_Shell::shortcuts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    Tavro window;
    QAction *entry = window.findChild<QAction *>(name);
    QVERIFY(entry);
    QCOMPARE(entry->text(), text);
    QStringList actual;
    for (const QKeySequence &key : entry->shortcuts()) {
        actual << key.toString(QKeySequence::PortableText);
    }
    QCOMPARE(actual, keys);
    QCOMPARE(entry->shortcutContext(), Qt::WindowShortcut);
    // The entry sits in a menu, which shows its key beside the text.
    QVERIFY(!entry->associatedObjects().isEmpty());
    bool inMenu = false;
    for (QObject *owner : entry->associatedObjects()) {
        inMenu = inMenu || qobject_cast<QMenu *>(owner);
    }
    QVERIFY(inMenu);
}

void tst_Shell::shortcutsAreUniqueAndLeaveThePageKeys()
{
    Tavro window;
    QHash<int, QString> owners;
    int keyCount = 0;
    for (QAction *entry : window.findChildren<QAction *>()) {
        for (const QKeySequence &key : entry->shortcuts()) {
            QCOMPARE(key.count(), 1);
            const int combination = key[0].toCombined();
            QVERIFY2(!isPageKey(key[0]), qPrintable(key.toString() + " " + entry->text()));
            QVERIFY2(!owners.contains(combination),
                     qPrintable(key.toString() + ": " + owners.value(combination) + " and "
                                + entry->text()));
            owners.insert(combination, entry->text());
            ++keyCount;
        }
    }
    // Every menu entry below has at least one key.
    QVERIFY(keyCount >= 13);
}

void tst_Shell::pageKeysStillWriteOnThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("cursor");

    // Each from the cursor behind the "a" of page 0.
    const int none = int(Qt::NoModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << none << QStringList { "a", " ", "" } << 2;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << QStringList { "a", "\n", "" } << 2;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << QStringList { "" } << 0;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << QStringList { "a", "" } << 0;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier)
                               << QStringList { "a", "" } << 0;
}

void tst_Shell::pageKeysStillWriteOnThePage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, page);
    QFETCH(int, cursor);
    openThreePages();
    TavroWidget *current = m_window->currentPage();
    QTest::keyClick(current, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(current->cursorIndex(), 1);
    QTest::keyClick(current, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(texts(*m_window->document()), page);
    QCOMPARE(current->cursorIndex(), cursor);
}

// Some desktops bind Alt+Backspace to Undo; the page's Backspace takes any modifier, and it
// keeps the key even while Undo is enabled.
void tst_Shell::altBackspaceIsBackspaceWithSomethingToUndo()
{
    openThreePages();
    TavroWidget *current = m_window->currentPage();
    QTest::keyClick(current, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(current, Qt::Key_Space);
    QTest::keyClick(current, Qt::Key_Left);
    QVERIFY(m_window->undoAction()->isEnabled());
    QTest::keyClick(current, Qt::Key_Backspace, Qt::AltModifier);
    // Undo would have taken the space back; Backspace takes the "a" before the cursor.
    QCOMPARE(texts(*m_window->document()), QStringList({ " ", "" }));
    QCOMPARE(current->cursorIndex(), 0);
}

void tst_Shell::keysChangePages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The current tab after each of three presses, from tab 0 of three.
    QTest::addColumn<QList<int>>("tabs");

    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << ctrl << QList<int> { 1, 2, 0 };
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << QList<int> { 2, 1, 0 };
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << QList<int> { 1, 2, 0 };
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << ctrlShift << QList<int> { 2, 1, 0 };
}

void tst_Shell::keysChangePages()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, tabs);
    openThreePages();
    const QStringList contents = { "a", "b", "c" };

    for (int expected : tabs) {
        QTest::keyClick(m_window->currentPage(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_window->tabs()->currentIndex(), expected);
        QCOMPARE(m_window->currentPage(), page(*m_window, expected));
        // A real page change: the document holds the page shown, which has the keyboard.
        QCOMPARE(texts(*m_window->document()), (QStringList { contents.at(expected), "" }));
        QVERIFY(m_window->currentPage()->hasFocus());
    }
}

void tst_Shell::quitKeyClosesThroughCloseEvent()
{
    openThreePages();
    QTest::keyClick(m_window->currentPage(), Qt::Key_Space);

    // With the page folder blocked, closing asks first, as the frame's close button does.
    blockPageFolder();
    BoxAnswer cancel(BoxAnswer::Cancel);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(cancel.answered());
    QCOMPARE(cancel.caption(), QStringLiteral("Save Page"));
    QVERIFY(m_window->isVisible());

    unblockPageFolder();
    // The offscreen platform does not hand activation back when a box closes.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window->currentPage(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
}

void tst_Shell::focusStaysWithThePageAfterAButton_data()
{
    QTest::addColumn<QString>("button");
    // Return keys typed before the click, and Undo steps taken, so that the history
    // buttons have something to act on.
    QTest::addColumn<int>("returns");
    QTest::addColumn<int>("undos");
    QTest::addColumn<QStringList>("page");

    // The click's own effect, then the Space key's.
    QTest::newRow("point") << "tavro/point" << 0 << 0 << QStringList { " ", "a", "" };
    QTest::newRow("two") << "tavro/two" << 0 << 0 << QStringList { " ", "a", "" };
    QTest::newRow("space") << "tavro/space" << 0 << 0 << QStringList { " ", " ", "a", "" };
    QTest::newRow("backspace") << "tavro/backspace" << 0 << 0 << QStringList { " ", "a", "" };
    QTest::newRow("delline") << "tavro/delline" << 0 << 0 << QStringList { " ", "a", "" };
    QTest::newRow("enter") << "tavro/enter" << 0 << 0 << QStringList { "\n", " ", "a", "" };
    QTest::newRow("undo") << "tavro/undo" << 1 << 0 << QStringList { " ", "a", "" };
    QTest::newRow("redo") << "tavro/redo" << 1 << 1 << QStringList { "\n", " ", "a", "" };
}

void tst_Shell::focusStaysWithThePageAfterAButton()
{
    QFETCH(QString, button);
    QFETCH(int, returns);
    QFETCH(int, undos);
    QFETCH(QStringList, page);
    openThreePages();
    auto *toolButton = m_window->findChild<QToolButton *>(button);
    QVERIFY(toolButton);
    for (int i = 0; i < returns; ++i) {
        QTest::keyClick(m_window->currentPage(), Qt::Key_Return);
    }
    for (int i = 0; i < undos; ++i) {
        m_window->undoAction()->trigger();
    }
    QVERIFY(toolButton->isEnabled());

    QTest::mouseClick(toolButton, Qt::LeftButton);
    QVERIFY(m_window->currentPage()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(texts(*m_window->document()), page);
}

void tst_Shell::focusStaysWithThePageAfterATab()
{
    openThreePages();
    TavroTabBar *bar = m_window->tabs()->tabBar();
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    QCOMPARE(m_window->currentPage(), page(*m_window, 2));
    QVERIFY(m_window->currentPage()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(texts(*m_window->document()), (QStringList { " ", "c", "" }));
}

void tst_Shell::titleAndStatusFollowTheTabs()
{
    openThreePages();
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 0", "Page 0 of 3", "16 px", "Saved" }));

    m_window->tabs()->setCurrentIndex(2);
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 2", "Page 2 of 3", "16 px", "Saved" }));

    action(*m_window, "size48Action")->trigger();
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 2", "Page 2 of 3", "48 px", "Saved" }));

    action(*m_window, "newPageAction")->trigger();
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 3", "Page 3 of 4", "16 px", "Saved" }));

    // Deleting page 1 renumbers the later pages; the status shows the number after it.
    m_window->tabs()->setCurrentIndex(1);
    BoxAnswer ok(BoxAnswer::Ok);
    action(*m_window, "deletePageAction")->trigger();
    QVERIFY(ok.answered());
    QCOMPARE(m_window->currentPage()->pageNumber(), 1);
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 1", "Page 1 of 3", "48 px", "Saved" }));
}

void tst_Shell::titleMarksEditsUntilSaved_data()
{
    QTest::addColumn<QString>("edit");

    // Each is a change of the page: a key, a button, a glyph, an undo, a cleared page.
    QTest::newRow("Space key") << "space key";
    QTest::newRow("line break button") << "enter button";
    QTest::newRow("glyph") << "glyph";
    QTest::newRow("undo") << "undo";
}

void tst_Shell::titleMarksEditsUntilSaved()
{
    QFETCH(QString, edit);
    openThreePages();
    m_window->tabs()->setCurrentIndex(1);
    TavroWidget *current = m_window->currentPage();
    if (edit == QLatin1String("space key")) {
        QTest::keyClick(current, Qt::Key_Space);
    } else if (edit == QLatin1String("enter button")) {
        button(*m_window, "tavro/enter")->click();
    } else if (edit == QLatin1String("glyph")) {
        writeStroke(current, QPoint(20, 5), QPoint(30, 14));
        current->commitPendingGlyph();
    } else {
        // The undo of a space that was saved when the page was left and come back to.
        QTest::keyClick(current, Qt::Key_Space);
        m_window->tabs()->setCurrentIndex(2);
        m_window->tabs()->setCurrentIndex(1);
        QCOMPARE(statusField(*m_window, "statusSave"), QStringLiteral("Saved"));
        m_window->undoAction()->trigger();
    }
    QCOMPARE(shown(*m_window),
             (QStringList { "Tavro — page 1 •", "Page 1 of 3", "16 px", "Not saved yet" }));
    QVERIFY(m_window->status()->hasUnsavedChanges());

    // A size is no change of the page's content.
    action(*m_window, "size24Action")->trigger();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavro — page 1 •"));

    // Leaving saves it; the page come to is as in its file, and so is page 1 on return.
    m_window->tabs()->setCurrentIndex(0);
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 0", "Page 0 of 3", "16 px", "Saved" }));
    m_window->tabs()->setCurrentIndex(1);
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 1", "Page 1 of 3", "24 px", "Saved" }));
}

void tst_Shell::autosaveClearsTheMark()
{
    openThreePages();
    QTest::keyClick(m_window->currentPage(), Qt::Key_Space);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavro — page 0 •"));
    // Within two seconds of the change, without leaving the page.
    QTRY_COMPARE_WITH_TIMEOUT(shown(*m_window),
                              (QStringList { "Tavro — page 0", "Page 0 of 3", "16 px", "Saved" }),
                              2500);
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
}

void tst_Shell::statusTellsAFailingSave()
{
    openThreePages();
    m_window->tabs()->setCurrentIndex(1);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Space);

    // Leaving the page fails, so it stays; title and status say that it is not in its file,
    // and why, in the words of the warning.
    blockPageFolder();
    QString warning;
    {
        BoxAnswer ok(BoxAnswer::Ok);
        m_window->tabs()->setCurrentIndex(2);
        QVERIFY(ok.answered());
        warning = ok.text();
    }
    const QString notSaved = statusField(*m_window, "statusSave");
    QVERIFY2(notSaved.startsWith(QStringLiteral("Not saved: ")), qPrintable(notSaved));
    const QString reason = notSaved.mid(QStringLiteral("Not saved: ").size());
    QVERIFY2(!reason.isEmpty() && warning.contains(reason), qPrintable(warning));
    QCOMPARE(shown(*m_window),
             (QStringList { "Tavro — page 1 •", "Page 1 of 3", "16 px", notSaved }));
    QVERIFY(m_window->status()->hasUnsavedChanges());

    // Clearing fails to save too, and says so in the same words; an edit after a failed
    // save does not hide the failure.
    {
        BoxAnswer answers({ BoxAnswer::Ok, BoxAnswer::Ok });
        action(*m_window, "clearPageAction")->trigger();
        QVERIFY(answers.answered());
    }
    QCOMPARE(statusField(*m_window, "statusSave"), notSaved);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Space);
    QCOMPARE(statusField(*m_window, "statusSave"), notSaved);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Backspace);

    // Once the folder can be made again, the next save clears the mark.
    unblockPageFolder();
    m_window->tabs()->setCurrentIndex(2);
    QCOMPARE(shown(*m_window), (QStringList { "Tavro — page 2", "Page 2 of 3", "16 px", "Saved" }));
    m_window->tabs()->setCurrentIndex(1);
    QCOMPARE(texts(*m_window->document()), QStringList { "" });
}

void tst_Shell::statusAfterExportPng()
{
    openThreePages();
    whenModal<TavroExportDialog>(m_watchers.get(), [](TavroExportDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export PNG"));
        dialog->okButton()->click();
    });
    action(*m_window, "exportPngAction")->trigger();
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Written to %1").arg(QDir::toNativeSeparators(imagePath())));
    QVERIFY(QFile::exists(imagePath()));
    // The page's own fields stay beside the message.
    QCOMPARE(statusField(*m_window, "statusPage"), QStringLiteral("Page 0 of 3"));

    // A failed export says so in its box and writes nothing into the status bar.
    m_window->statusBar()->clearMessage();
    QVERIFY(QFile::remove(imagePath()));
    QVERIFY(QDir(imageFolder()).removeRecursively());
    writeFile(imageFolder(), "not a folder");
    whenModal<TavroExportDialog>(m_watchers.get(),
                                 [](TavroExportDialog *dialog) { dialog->okButton()->click(); });
    BoxAnswer warning(BoxAnswer::Ok);
    action(*m_window, "exportPngAction")->trigger();
    QVERIFY(warning.answered());
    QCOMPARE(warning.caption(), QStringLiteral("Export PNG"));
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
}

void tst_Shell::dialogsHaveTitles()
{
    openThreePages();
    TavroExportDialog dialog(m_window.get(), 480);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export PNG"));
    // The unit stands beside each number and is no part of the value.
    for (QSpinBox *box : { dialog.widthBox(), dialog.charHeightBox() }) {
        QCOMPARE(box->suffix(), QStringLiteral(" px"));
        QVERIFY(box->text().endsWith(QStringLiteral(" px")));
    }
    QCOMPARE(dialog.imageWidth(), 480);

    m_window->tabs()->setCurrentIndex(2);
    QString memoTitle;
    whenModal<TavroMemo>(m_watchers.get(), [&memoTitle](TavroMemo *memo) {
        memoTitle = memo->windowTitle();
        memo->reject();
    });
    action(*m_window, "memoAction")->trigger();
    QCOMPARE(memoTitle, QStringLiteral("Memo — page 2"));
}

void tst_Shell::exportPdfWritesEveryPageInOrder_data()
{
    QTest::addColumn<bool>("documentsFolder");
    QTest::addColumn<int>("charHeight");
    // Line breaks on pages 0, 1 and 2 in their files; page 1 gets two more in memory.
    QTest::addColumn<QList<int>>("breaks");
    // Heights of the PDF pages, in points.
    QTest::addColumn<QList<qreal>>("heights");

    // Pitch 20 + 5: page 1 has 3 + 2 breaks, so 6 lines.
    QTest::newRow("three pages") << true << 20 << QList<int> { 0, 3, 1 }
                                 << QList<qreal> { 25, 150, 50 };
    QTest::newRow("no Documents folder")
        << false << 20 << QList<int> { 2, 0, 0 } << QList<qreal> { 75, 75, 25 };
    // 1,001 lines at a pitch of 15 are 15,015 points: cut between two lines into two PDF
    // pages, as tavro-export cuts them (at most 14,400 points, 960 lines, on one).
    QTest::newRow("a page taller than a PDF page")
        << true << 12 << QList<int> { 1000, 0, 0 } << QList<qreal> { 14400, 615, 45, 15 };
}

void tst_Shell::exportPdfWritesEveryPageInOrder()
{
    QFETCH(bool, documentsFolder);
    QFETCH(int, charHeight);
    QFETCH(QList<int>, breaks);
    QFETCH(QList<qreal>, heights);
    for (int n = 0; n < 3; ++n) {
        QVERIFY(writePage(n, lineBreaks(breaks.at(n))));
    }
    const QString documents = m_home->filePath(QStringLiteral("Documents"));
    if (documentsFolder) {
        QVERIFY(QDir().mkpath(documents));
    }
    m_window = std::make_unique<Tavro>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The page shown goes in as it is in memory, not as its file holds it.
    m_window->tabs()->setCurrentIndex(1);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Return);
    QTest::keyClick(m_window->currentPage(), Qt::Key_Return);

    QString sizesTitle;
    whenModal<TavroExportDialog>(m_watchers.get(), [&](TavroExportDialog *dialog) {
        sizesTitle = dialog->windowTitle();
        // The picture's own layout, whose sheets are as wide as the width box says.
        dialog->paperBox()->setCurrentIndex(dialog->paperBox()->findData(int(Paper::Fit)));
        dialog->widthBox()->setValue(300);
        dialog->charHeightBox()->setValue(charHeight);
        dialog->okButton()->click();
    });
    const QString chosen = m_home->filePath(QStringLiteral("pages.pdf"));
    QString startFolder;
    QStringList startFiles;
    whenModal<QFileDialog>(m_watchers.get(), [&](QFileDialog *dialog) {
        startFolder = dialog->directory().absolutePath();
        startFiles = dialog->selectedFiles();
        dialog->selectFile(chosen);
        // QFileDialog::accept() is protected, QDialog's is public; both are the Save button's.
        static_cast<QDialog *>(dialog)->accept();
    });
    action(*m_window, "exportPdfAction")->trigger();

    QCOMPARE(sizesTitle, QStringLiteral("Export PDF"));
    const QString start = documentsFolder ? documents : m_home->path();
    QCOMPARE(startFolder, start);
    QCOMPARE(startFiles, QStringList { QDir(start).filePath(QStringLiteral("tavro.pdf")) });

    const QByteArray pdf = readFile(chosen);
    QVERIFY(pdf.startsWith("%PDF-"));
    QList<QSizeF> expected;
    for (qreal height : heights) {
        expected << QSizeF(300, height);
    }
    QCOMPARE(pdfPageSizes(pdf), expected);
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Written to %1").arg(QDir::toNativeSeparators(chosen)));
    // Nothing else was written beside it: the save went through a temporary file.
    QCOMPARE(
        QDir(m_home->path())
            .entryList(QStringList { QStringLiteral("pages.pdf*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("pages.pdf") });
}

void tst_Shell::exportPdfCancelledWritesNothing_data()
{
    QTest::addColumn<bool>("atSizes");

    QTest::newRow("sizes cancelled") << true;
    QTest::newRow("file dialog cancelled") << false;
}

void tst_Shell::exportPdfCancelledWritesNothing()
{
    QFETCH(bool, atSizes);
    openThreePages();
    whenModal<TavroExportDialog>(m_watchers.get(), [atSizes](TavroExportDialog *dialog) {
        (atSizes ? dialog->cancelButton() : dialog->okButton())->click();
    });
    bool fileDialogShown = false;
    whenModal<QFileDialog>(m_watchers.get(), [&fileDialogShown](QFileDialog *dialog) {
        fileDialogShown = true;
        dialog->reject();
    });
    action(*m_window, "exportPdfAction")->trigger();
    if (!atSizes) {
        QVERIFY(fileDialogShown);
    }
    QVERIFY(QDir(m_home->path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files).isEmpty());
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
}

void tst_Shell::exportPdfFailureIsTold()
{
    openThreePages();
    // The chosen folder is a plain file, so nothing can be written into it, as root too.
    writeFile(m_home->filePath(QStringLiteral("blocked")), "not a folder");
    const QString chosen = m_home->filePath(QStringLiteral("blocked/pages.pdf"));
    whenModal<TavroExportDialog>(m_watchers.get(),
                                 [](TavroExportDialog *dialog) { dialog->okButton()->click(); });
    whenModal<QFileDialog>(m_watchers.get(), [&chosen](QFileDialog *dialog) {
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
    });
    BoxAnswer warning(BoxAnswer::Ok);
    action(*m_window, "exportPdfAction")->trigger();
    QTRY_VERIFY(warning.answered());
    QCOMPARE(warning.caption(), QStringLiteral("Export PDF"));
    QVERIFY2(warning.text().startsWith(QStringLiteral("The PDF could not be written to %1:\n")
                                           .arg(QDir::toNativeSeparators(chosen))),
             qPrintable(warning.text()));
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
}

void tst_Shell::exportPdfWithAnUnreadablePageAsks_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("refused") << false;
    QTest::newRow("written without it") << true;
}

// A page file that is a folder is no blank page of the PDF: the box names it and the reason,
// and the PDF is written, without that page, only when the user agrees.
void tst_Shell::exportPdfWithAnUnreadablePageAsks()
{
    QFETCH(bool, agree);
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(QDir().mkpath(pagePath(1)));
    QVERIFY(writePage(2, { "c" }));
    m_window = std::make_unique<Tavro>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(m_window->pageCount(), 3);

    whenModal<TavroExportDialog>(m_watchers.get(),
                                 [](TavroExportDialog *dialog) { dialog->okButton()->click(); });
    const QString chosen = m_home->filePath(QStringLiteral("pages.pdf"));
    whenModal<QFileDialog>(m_watchers.get(), [&chosen](QFileDialog *dialog) {
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
    });
    BoxAnswer question(agree ? BoxAnswer::Ok : BoxAnswer::Cancel);
    action(*m_window, "exportPdfAction")->trigger();
    QTRY_VERIFY(question.answered());
    QCOMPARE(question.caption(), QStringLiteral("Export PDF"));
    QVERIFY2(
        question.text().contains(QStringLiteral("Page 1 cannot be read: its file %1 is a folder")
                                     .arg(QDir::toNativeSeparators(pagePath(1)))),
        qPrintable(question.text()));
    QCOMPARE(question.buttons(), QMessageBox::Ok | QMessageBox::Cancel);

    if (!agree) {
        QVERIFY(!QFile::exists(chosen));
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
        return;
    }
    QCOMPARE(pdfPageSizes(readFile(chosen)).size(), 2);
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Written to %1").arg(QDir::toNativeSeparators(chosen)));
    QVERIFY(QFileInfo(pagePath(1)).isDir());
}

void tst_Shell::exportPngFailureGivesTheReason_data()
{
    QTest::addColumn<bool>("folderBlocked");
    // What the box says after "could not be saved to PATH:".
    QTest::addColumn<QString>("reason");
    QTest::newRow("no folder for it") << true << QStringLiteral("cannot be made");
    QTest::newRow("a folder in its place") << false << QStringLiteral("is a folder");
}

void tst_Shell::exportPngFailureGivesTheReason()
{
    QFETCH(bool, folderBlocked);
    QFETCH(QString, reason);
    openThreePages();
    if (folderBlocked) {
        writeFile(imageFolder(), "not a folder");
    } else {
        QVERIFY(QDir().mkpath(imagePath()));
    }
    whenModal<TavroExportDialog>(m_watchers.get(),
                                 [](TavroExportDialog *dialog) { dialog->okButton()->click(); });
    BoxAnswer warning(BoxAnswer::Ok);
    action(*m_window, "exportPngAction")->trigger();
    QVERIFY(warning.answered());
    QCOMPARE(warning.caption(), QStringLiteral("Export PNG"));
    const QString start = QStringLiteral("The image could not be saved to %1:\n")
                              .arg(QDir::toNativeSeparators(imagePath()));
    QVERIFY2(warning.text().startsWith(start) && warning.text().contains(reason),
             qPrintable(warning.text()));
}

void tst_Shell::sizeMarkFollowsEachPage_data()
{
    QTest::addColumn<QStringList>("sizes");

    QTest::newRow("each its own") << QStringList { "12", "48", "24" };
    QTest::newRow("first and last alike") << QStringList { "32", "16", "32" };
}

void tst_Shell::sizeMarkFollowsEachPage()
{
    QFETCH(QStringList, sizes);
    openThreePages();
    for (int i = 0; i < 3; ++i) {
        m_window->tabs()->setCurrentIndex(i);
        action(*m_window, qPrintable("size" + sizes.at(i) + "Action"))->trigger();
    }
    // Round the pages twice by key, in both directions; the mark never changes a page.
    for (const int key : { Qt::Key_PageDown, Qt::Key_PageUp }) {
        for (int step = 0; step < 6; ++step) {
            QTest::keyClick(m_window->currentPage(), Qt::Key(key), Qt::ControlModifier);
            const int i = m_window->tabs()->currentIndex();
            QCOMPARE(markedSize(*m_window), sizes.at(i));
            QCOMPARE(statusField(*m_window, "statusSize"), sizes.at(i) + " px");
            for (int j = 0; j < 3; ++j) {
                QCOMPARE(page(*m_window, j)->charHeight(), sizes.at(j).toInt());
            }
        }
    }
}

void tst_Shell::destructiveBoxesDefaultToCancel_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Clear Page") << "clearPageAction"
                                << "Clear Page";
    QTest::newRow("Del Page") << "deletePageAction"
                              << "Delete Page";
}

void tst_Shell::destructiveBoxesDefaultToCancel()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    openThreePages();
    m_window->tabs()->setCurrentIndex(1);

    QString seenCaption;
    QString seenText;
    bool cancelIsDefault = false;
    bool okStays = false;
    whenModal<QMessageBox>(m_watchers.get(), [&](QMessageBox *box) {
        seenCaption = box->windowTitle();
        seenText = box->text();
        cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
        okStays = box->button(QMessageBox::Ok) != nullptr;
        // A stray Return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    m_window->findChild<QAction *>(entry)->trigger();

    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenText, QStringLiteral("Are you sure?"));
    QVERIFY(cancelIsDefault);
    QVERIFY(okStays);
    // Return answered Cancel: the page and its neighbours are all there.
    QCOMPARE(tabLabels(*m_window), (QStringList { "0", "1", "2" }));
    QCOMPARE(texts(*m_window->document()), (QStringList { "b", "" }));
}

void tst_Shell::windowHasItsIcon()
{
    Tavro window;
    QVERIFY(!window.windowIcon().isNull());
    // Drawn from the program's own picture, so it shows whatever the platform's theme.
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(window.windowIcon().pixmap(32, 32).toImage().pixelColor(16, 4).alpha(), 255);
}

void tst_Shell::sessionKeepsPlaceAndPage()
{
    openThreePages();
    // The first run has nothing to restore and leaves the window to showMainWidget().
    QVERIFY(!TavroSession::restoreGeometry(*m_window));
    m_window->setGeometry(QRect(QPoint(40, 30), QSize(360, 500)));
    m_window->tabs()->setCurrentIndex(2);
    QVERIFY(m_window->close());
    QVERIFY(TavroSession::save(*m_window));
    QVERIFY(QFileInfo(TavroSession::settingsPath()).isFile());
    m_window.reset();

    Tavro again;
    QCOMPARE(again.currentPage()->pageNumber(), 0);
    TavroSession::restorePage(again);
    QVERIFY(TavroSession::restoreGeometry(again));
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), QRect(QPoint(40, 30), QSize(360, 500)));
    // A real tab change: the document holds page 2, and the status says so.
    QCOMPARE(again.tabs()->currentIndex(), 2);
    QCOMPARE(again.currentPage(), page(again, 2));
    QCOMPARE(texts(*again.document()), (QStringList { "c", "" }));
    QCOMPARE(again.windowTitle(), QStringLiteral("Tavro — page 2"));
}

void tst_Shell::sessionIsWrittenOnlyToARegularFile_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("link to a file") << QStringLiteral("link");
    QTest::newRow("link to nothing") << QStringLiteral("dangling");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void tst_Shell::sessionIsWrittenOnlyToARegularFile()
{
    QFETCH(QString, entry);
    const QString path = TavroSession::settingsPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString target = QFileInfo(path).absolutePath() + QStringLiteral("/elsewhere");
    const QByteArray precious("[other]\nkept=1\n");
    if (entry == QLatin1String("link")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(precious) == precious.size());
        file.close();
        QVERIFY(QFile::link(target, path));
    } else if (entry == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(QDir().mkdir(path));
    }
    openThreePages();
    QVERIFY(!TavroSession::save(*m_window));
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), entry != QLatin1String("folder"));
    QCOMPARE(after.isDir(), entry == QLatin1String("folder"));
    if (entry == QLatin1String("link")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), precious);
    } else {
        QCOMPARE(QFileInfo::exists(target), false);
    }
}

void tst_Shell::sessionRecordsThatAreNoneChangeNothing_data()
{
    QTest::addColumn<QVariant>("geometry");
    QTest::addColumn<QVariant>("page");

    QTest::newRow("page gone") << QVariant() << QVariant(3);
    QTest::newRow("negative page") << QVariant() << QVariant(-1);
    QTest::newRow("page not a number") << QVariant() << QVariant(QStringLiteral("two"));
    QTest::newRow("geometry not one")
        << QVariant(QByteArray("\x01\xd9\xd0\xcb garbage")) << QVariant();
    QTest::newRow("geometry empty") << QVariant(QByteArray()) << QVariant();
}

void tst_Shell::sessionRecordsThatAreNoneChangeNothing()
{
    QFETCH(QVariant, geometry);
    QFETCH(QVariant, page);
    {
        QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("window/geometry"), geometry);
        settings.setValue(QStringLiteral("window/page"), page);
    }
    openThreePages();
    const QSize size = m_window->size();

    TavroSession::restorePage(*m_window);
    QVERIFY(!TavroSession::restoreGeometry(*m_window));
    QCOMPARE(m_window->tabs()->currentIndex(), 0);
    QCOMPARE(texts(*m_window->document()), (QStringList { "a", "" }));
    QCOMPARE(m_window->size(), size);
}

QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
