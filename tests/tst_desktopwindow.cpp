// The window as a desktop program: a read-only page says so, a long reason in the status
// bar is cut in its path's middle and shown whole on demand, the "Help" menu lists every
// key and tells the version, and the folder's lock is taken as soon as it can be, the pages
// staying read-only until then.

#include "pagesession.h"
#include "tavrocommandline.h"
#include "tavroelidedlabel.h"
#include "tavrohelpmenu.h"
#include "tavrolockkeeper.h"
#include "tavroshortcutsdialog.h"
#include "tavrostatus.h"
#include "windowtesting.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolTip>

#include <memory>

using namespace windowtesting;

namespace {

TavroElidedLabel *saveLabel(const Tavro &window)
{
    return window.statusBar()->findChild<TavroElidedLabel *>(QStringLiteral("statusSave"));
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

class tst_DesktopWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unreadablePageIsReadOnlyInTheTitle();
    void elide_data();
    void elide();
    void longReasonIsCutInItsPathAndShownWhole();
    void helpMenuAndMnemonics();
    void escapeInAMenuLeavesTheKeysToThePage_data();
    void escapeInAMenuLeavesTheKeysToThePage();
    void toolTipsSayEachThingOnce();
    void shortcutsListEveryKey();
    void aboutTellsVersionAndLicence();
    void lockHeldElsewhereNamesItsHolder();
    void lockIsTakenOnceTheFolderCanBeMade();
    void lockTakenByAnotherFirstKeepsThePagesReadOnly();

private:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<QObject> m_watchers;
};

void tst_DesktopWindow::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
}

void tst_DesktopWindow::cleanup()
{
    m_watchers.reset();
    m_home.reset();
}

void tst_DesktopWindow::unreadablePageIsReadOnlyInTheTitle()
{
    // Page 0's file is a folder: nothing can be read, so the page cannot be changed and
    // has nothing unsaved.
    QVERIFY(QDir().mkpath(pagePath(0)));
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Tavro — page 0 (read-only)"));
    QVERIFY(!window.status()->hasUnsavedChanges());
    QVERIFY2(window.status()->saveText().startsWith(QStringLiteral("Read-only: its file ")),
             qPrintable(window.status()->saveText()));
    // Keys and buttons change nothing, so the title stays.
    QTest::keyClick(window.currentPage(), Qt::Key_Space);
    button(window, "tavro/enter")->click();
    QCOMPARE(window.windowTitle(), QStringLiteral("Tavro — page 0 (read-only)"));

    window.tabs()->setCurrentIndex(1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Tavro — page 1"));
    QCOMPARE(window.status()->saveText(), QStringLiteral("Saved"));
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Tavro — page 0 (read-only)"));
}

void tst_DesktopWindow::elide_data()
{
    QTest::addColumn<QString>("text");
    // The room, in widths of "x".
    QTest::addColumn<int>("room");
    // What stays whole at the start and the end; empty when the text fits.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    const QString reason = QStringLiteral(
        "Not saved: /home/writer/Documents/notebooks/2026/Applications/tavro is not a folder");
    QTest::newRow("fits") << reason << 200 << QString() << QString();
    QTest::newRow("path cut in its middle")
        << reason << 50 << QStringLiteral("Not saved: /h") << QStringLiteral("o is not a folder");
    QTest::newRow("path with spaces")
        << QStringLiteral("Not saved: /home/a writer/My Notes/Applications/tavro: no space left")
        << 45 << QStringLiteral("Not saved: /h") << QStringLiteral("o: no space left");
    QTest::newRow("no path: the end goes")
        << QStringLiteral("Not saved: the disk is full and nothing more can be written there") << 30
        << QStringLiteral("Not saved: the") << QString();
    QTest::newRow("long words after the path: the path keeps a third")
        << reason << 30 << QStringLiteral("Not saved: /h") << QString();
    QTest::newRow("hardly any room") << reason << 6 << QStringLiteral("No") << QString();
}

void tst_DesktopWindow::elide()
{
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QFontMetrics metrics(QApplication::font());
    const int width = room * metrics.horizontalAdvance(QLatin1Char('x'));
    const QString shown = TavroElidedLabel::elide(text, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    if (start.isEmpty()) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    if (end.isEmpty()) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    } else {
        QVERIFY2(shown.endsWith(end), qPrintable(shown));
    }
}

void tst_DesktopWindow::longReasonIsCutInItsPathAndShownWhole()
{
    // A home folder deep down, so that the reason's path is longer than the bar.
    const QString deep = m_home->path()
        + QStringLiteral("/a folder with a rather long name/and another one below it/and a "
                         "third one to make sure");
    QVERIFY(QDir().mkpath(deep));
    qputenv("HOME", QFile::encodeName(deep));
    Tavro window;
    window.resize(720, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QDir(pageFolder()).removeRecursively());
    writeFile(pageFolder(), "not a folder");
    QTest::keyClick(window.currentPage(), Qt::Key_Space);
    const StoreResult saved = window.savePage(0);
    QVERIFY(!saved.ok());

    TavroElidedLabel *const label = saveLabel(window);
    QVERIFY(label);
    const QString whole = QStringLiteral("Not saved: %1").arg(saved.reason());
    QVERIFY2(whole.contains(QDir::toNativeSeparators(deep)), qPrintable(whole));
    QCOMPARE(label->text(), whole);
    QCOMPARE(label->toolTip(), whole);
    // Laid out in the bar: narrower than the reason, and the path gives way, not its end.
    QTRY_VERIFY(label->width() > window.width() / 2);
    QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(whole));
    const QString shown = label->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Not saved: /")), qPrintable(shown));
    const QString tail = whole.mid(whole.lastIndexOf(QStringLiteral("/Applications")));
    QVERIFY2(shown.endsWith(tail.mid(tail.indexOf(QLatin1Char(' ')))), qPrintable(shown));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    // The window is no wider for it.
    QCOMPARE(window.width(), 720);

    // A click shows the whole reason at once.
    QTest::mouseClick(label, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), whole);
    QToolTip::hideText();
}

void tst_DesktopWindow::helpMenuAndMnemonics()
{
    Tavro window;
    const QList<QAction *> top = window.findChild<QMenuBar *>()->actions();
    QCOMPARE(top.size(), 4);
    // Alt and the marked letter open each menu; the visible names stay.
    QStringList names;
    QList<QKeySequence> mnemonics;
    for (const QAction *menu : top) {
        names << plain(menu->text());
        mnemonics << QKeySequence::mnemonic(menu->text());
    }
    QCOMPARE(names, (QStringList { "Menu", "Edit", "View", "Help" }));
    QCOMPARE(mnemonics,
             (QList<QKeySequence> {
                 QKeySequence(Qt::ALT | Qt::Key_M), QKeySequence(Qt::ALT | Qt::Key_E),
                 QKeySequence(Qt::ALT | Qt::Key_V), QKeySequence(Qt::ALT | Qt::Key_H) }));

    QStringList entries;
    for (const QAction *action : top.at(3)->menu()->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    QCOMPARE(entries, (QStringList { "Keyboard Shortcuts", "---", "About Tavro" }));
}

void tst_DesktopWindow::escapeInAMenuLeavesTheKeysToThePage_data()
{
    QTest::addColumn<int>("menu");
    QTest::newRow("Menu") << 0;
    QTest::newRow("Edit") << 1;
    QTest::newRow("Help") << 2;
}

void tst_DesktopWindow::escapeInAMenuLeavesTheKeysToThePage()
{
    QFETCH(int, menu);
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.currentPage()->hasFocus());

    // Opened with a click, closed with Escape, which leaves the menu bar in its keyboard
    // mode: there Space would open the menu again.
    auto *menuBar = window.findChild<QMenuBar *>();
    QAction *entry = menuBar->actions().at(menu);
    QTest::mouseClick(menuBar, Qt::LeftButton, Qt::NoModifier,
                      menuBar->actionGeometry(entry).center());
    QTRY_VERIFY(entry->menu()->isVisible());
    QTest::keyClick(entry->menu(), Qt::Key_Escape);
    QTRY_VERIFY(!entry->menu()->isVisible());
    QTRY_COMPARE(window.focusWidget(), window.currentPage());

    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    QVERIFY(!entry->menu()->isVisible());
    QCOMPARE(texts(*window.document()), (QStringList { " ", "" }));
}

void tst_DesktopWindow::toolTipsSayEachThingOnce()
{
    Tavro window;
    const QList<QToolButton *> buttons = window.findChildren<QToolButton *>();
    QVERIFY(buttons.size() >= 8);
    for (const QToolButton *button : buttons) {
        const QString tip = button->toolTip();
        // "Space (Space)": a name and, in brackets, a key that says the same.
        const qsizetype open = tip.lastIndexOf(QStringLiteral(" ("));
        if (open > 0 && tip.endsWith(QLatin1Char(')'))) {
            QVERIFY2(tip.left(open) != tip.mid(open + 2, tip.size() - open - 3), qPrintable(tip));
        }
    }
    QCOMPARE(window.findChild<QToolButton *>(QStringLiteral("tavro/space"))->toolTip(),
             QStringLiteral("Space"));
}

void tst_DesktopWindow::shortcutsListEveryKey()
{
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.currentPage()->hasFocus());

    QStringList rows;
    bool shown = false;
    whenModal<TavroShortcutsDialog>(m_watchers.get(), [&](TavroShortcutsDialog *dialog) {
        shown = true;
        const QTableWidget *table = dialog->table();
        for (int row = 0; row < table->rowCount(); ++row) {
            rows << table->item(row, 0)->text() + QStringLiteral(" = ")
                    + table->item(row, 1)->text();
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // F1 on the page.
    QTest::keyClick(window.currentPage(), Qt::Key_F1);
    QVERIFY(shown);

    // Every key an action of the window has, by the name its menu shows.
    int keyed = 0;
    for (const QAction *action : window.findChildren<QAction *>()) {
        if (action->shortcuts().isEmpty()) {
            continue;
        }
        ++keyed;
        const QString key = action->shortcuts().constFirst().toString(QKeySequence::NativeText);
        bool listed = false;
        for (const QString &row : rows) {
            listed = listed
                || (row.startsWith(key)
                    && row.endsWith(QStringLiteral(" ") + plain(action->text())));
        }
        QVERIFY2(listed, qPrintable(key + " " + action->text() + "\n" + rows.join('\n')));
    }
    QVERIFY(keyed >= 15);
    // The page's own keys, and the shortcuts once each.
    QVERIFY(rows.contains(QStringLiteral("Space = Space")));
    QVERIFY(rows.contains(QStringLiteral("Return = Line break")));
    QVERIFY(rows.contains(QStringLiteral("F1 = Keyboard Shortcuts")));
    QCOMPARE(rows.filter(QStringLiteral("= Keyboard Shortcuts")).size(), 1);
    QVERIFY(rows.contains(QStringLiteral("Ctrl+1 = Size 12")));
    // The keyboard is the page's again.
    // (Offscreen, the window is not made active again, which a desktop does.)
    QTRY_COMPARE(window.focusWidget(), window.currentPage());
}

void tst_DesktopWindow::aboutTellsVersionAndLicence()
{
    Tavro window;
    BoxAnswer ok(BoxAnswer::Ok);
    window.findChild<QAction *>(QStringLiteral("aboutAction"))->trigger();
    QVERIFY(ok.answered());
    QCOMPARE(ok.caption(), QStringLiteral("About Tavro"));
    // The version tavro --version prints.
    const QString version = TavroCommandLine::versionText().trimmed().section(' ', 1);
    QVERIFY(!version.isEmpty());
    QVERIFY2(ok.text().startsWith(QStringLiteral("Tavro %1\n").arg(version)),
             qPrintable(ok.text()));
    QVERIFY2(ok.text().contains(QStringLiteral("Licence: ")), qPrintable(ok.text()));
}

void tst_DesktopWindow::lockHeldElsewhereNamesItsHolder()
{
    PageFolderLock other(pageFolder());
    QCOMPARE(other.take(), PageFolderLock::Taken);
    BoxAnswer ok(BoxAnswer::Ok);
    QVERIFY(!Tavro::open());
    QVERIFY(ok.answered());
    QVERIFY2(ok.text().contains(QDir::toNativeSeparators(other.fileName())), qPrintable(ok.text()));
    QVERIFY2(
        ok.text().contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
        qPrintable(ok.text()));
}

void tst_DesktopWindow::lockIsTakenOnceTheFolderCanBeMade()
{
    // A file where the folder of the pages should go: neither the folder nor the lock can
    // be made.
    const QString blocker = m_home->filePath(QStringLiteral("Applications"));
    writeFile(blocker, "in the way");
    const std::unique_ptr<Tavro> window = Tavro::open();
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    TavroLockKeeper *const keeper = window->lockKeeper();
    QVERIFY(keeper->isWaiting());
    QVERIFY(!window->session()->isWritable());
    QVERIFY(window->currentPage()->editor()->isReadOnly());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavro — page 0 (read-only)"));
    const QString said = window->status()->saveText();
    QVERIFY2(said.startsWith(QStringLiteral("Read-only: ")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(window->session()->lock()->fileName())),
             qPrintable(said));

    // Nothing is written, renumbered or removed meanwhile.
    QTest::keyClick(window->currentPage(), Qt::Key_Space);
    QCOMPARE(window->document()->count(), 1);
    window->slotNewPage();
    QCOMPARE(window->pageCount(), 2);
    window->slotDeletePage();
    QCOMPARE(window->pageCount(), 2);
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavro — page 1 (read-only)"));
    QCOMPARE(readFile(blocker), QByteArray("in the way"));

    // The folder can be made now: the next attempt takes the lock.
    keeper->setRetryInterval(10);
    QVERIFY(QFile::remove(blocker));
    QTRY_VERIFY(window->session()->isWritable());
    QVERIFY(!keeper->isWaiting());
    QVERIFY(window->session()->lock()->isHeld());
    QVERIFY(QFileInfo(window->session()->lock()->fileName()).isFile());
    QCOMPARE(PageFolderLock(pageFolder()).take(), PageFolderLock::HeldElsewhere);
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavro — page 1"));
    QCOMPARE(window->status()->saveText(), QStringLiteral("Saved"));
    QVERIFY(!window->currentPage()->editor()->isReadOnly());
    QTest::keyClick(window->currentPage(), Qt::Key_Space);
    QVERIFY(window->savePage(1).ok());
    QCOMPARE(pageTexts(1), (QStringList { " ", "" }));
}

void tst_DesktopWindow::lockTakenByAnotherFirstKeepsThePagesReadOnly()
{
    const QString blocker = m_home->filePath(QStringLiteral("Applications"));
    writeFile(blocker, "in the way");
    const std::unique_ptr<Tavro> window = Tavro::open();
    QVERIFY(window);
    TavroLockKeeper *const keeper = window->lockKeeper();
    // Attempts only when the test makes them.
    keeper->setRetryInterval(3600 * 1000);

    QVERIFY(QFile::remove(blocker));
    auto other = std::make_unique<PageFolderLock>(pageFolder());
    QCOMPARE(other->take(), PageFolderLock::Taken);
    keeper->retry();
    QVERIFY(keeper->isWaiting());
    QVERIFY(!window->session()->isWritable());
    const QString said = window->status()->saveText();
    QVERIFY2(said.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
             qPrintable(said));
    // The other program's memos are safe too: the memo is shown, never written.
    runMemoDialog(*window, m_watchers.get(), [](TavroMemo *memo) {
        QVERIFY(memo->editor()->isReadOnly());
        QVERIFY2(memo->editor()->placeholderText().contains(QStringLiteral("process")),
                 qPrintable(memo->editor()->placeholderText()));
    });
    QCOMPARE(memoText(0), QByteArray("<missing>"));

    other.reset();
    keeper->retry();
    QVERIFY(!keeper->isWaiting());
    QVERIFY(window->session()->isWritable());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavro — page 0"));
    runMemoDialog(*window, m_watchers.get(), [](TavroMemo *memo) {
        QVERIFY(!memo->editor()->isReadOnly());
        QTest::keyClicks(memo->editor(), QStringLiteral("kept"));
    });
    QCOMPARE(memoText(0), QByteArray("kept"));
}

QTEST_MAIN(tst_DesktopWindow)
#include "tst_desktopwindow.moc"
