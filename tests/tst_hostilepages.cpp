// What other programs and the file system do to the pages while they are open: a page left
// without changes is never written (so a page that cannot be saved can still be left); a
// file another program changed is kept beside the page before ours replaces it, or read
// again when the page has no changes of ours; a page folder moved away is noticed, nothing
// is written at its old name, and the pages can be saved elsewhere. Every case checks the
// files' bytes after the start, the edit and the close.

#include "pagefile.h"
#include "fulldisk.h"
#include "pageeditor.h"
#include "pagesession.h"
#include "tavroexitsaver.h"
#include "tavrostatus.h"
#include "windowtesting.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace windowtesting;

namespace {

struct FileState
{
    QByteArray bytes;
    ino_t inode = 0;
    bool operator==(const FileState &other) const
    {
        return bytes == other.bytes && inode == other.inode;
    }
};

FileState stateOf(const QString &path)
{
    struct stat info
    {
    };
    FileState state;
    state.bytes = readFile(path);
    state.inode = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    return state;
}

QList<FileState> pageStates(int count)
{
    QList<FileState> states;
    for (int n = 0; n < count; ++n) {
        states << stateOf(pagePath(n));
    }
    return states;
}

// The bytes of a page of the given texts, as the program writes them.
QByteArray pageBytes(const QStringList &characters)
{
    TavroDocument document;
    for (const QString &text : characters) {
        document.insertAt(document.count() - 1, TavroChar(text));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.tavro"));
    savePageFile(document, path);
    return readFile(path);
}

// Another program puts bytes in place of the file at path: replaced by a rename (a sync
// tool), or written into the same file (an editor).
void replaceElsewhere(const QString &path, const QByteArray &bytes, bool inPlace)
{
    if (inPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        return;
    }
    const QString other = path + QStringLiteral(".sync");
    writeFile(other, bytes);
    QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
             0);
}

QStringList conflictFiles()
{
    return QDir(pageFolder()).entryList({ QStringLiteral("*.conflict-*") }, QDir::Files);
}

} // namespace

class TestHostilePages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unchangedPagesAreNeverWritten();
    void otherVersionIsKeptBeforeOurs_data();
    void otherVersionIsKeptBeforeOurs();
    void autosaveKeepsTheOtherVersionToo();
    void unchangedPageFollowsItsFile();
    void movedFolderStopsEverySave();
    void movedFolderBoxSavesElsewhere();
    void deletedFolderIsMadeAgain();
    void damagedPageIsNotShownSaved();
    void memoChangedElsewhereIsKept();
    void exitSaverKeepsTheMemoAndThePage();
    void everyTabIsShown();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void TestHostilePages::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
}

void TestHostilePages::cleanup()
{
    m_home.reset();
}

// A disk with no room left (or a read-only home): pages without changes are left and closed
// as they are, and no file changes.
void TestHostilePages::unchangedPagesAreNeverWritten()
{
    for (int n = 0; n < 3; ++n) {
        QVERIFY(writePage(n, { QString::number(n) }));
    }
    const QList<FileState> before = pageStates(3);
    {
        Tavro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(pageStates(3), before);
        const FullDisk full(0);
        QVERIFY(full.isActive());
        for (int n : { 1, 2, 0, 2 }) {
            window.tabs()->setCurrentIndex(n);
            QCOMPARE(window.currentPage()->pageNumber(), n);
            QCOMPARE(texts(*window.document()), (QStringList { QString::number(n), "" }));
        }
        QCOMPARE(window.status()->saveText(), QStringLiteral("Saved"));
        // No box asks to lose changes: there are none.
        BoxAnswer boxes(BoxAnswer::Cancel);
        QVERIFY(window.close());
        QTest::qWait(20);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(pageStates(3), before);
    }
    QCOMPARE(pageStates(3), before);
    QVERIFY(conflictFiles().isEmpty());
}

void TestHostilePages::otherVersionIsKeptBeforeOurs_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced by a rename") << false;
    QTest::newRow("written in place") << true;
}

void TestHostilePages::otherVersionIsKeptBeforeOurs()
{
    QFETCH(bool, inPlace);
    QVERIFY(writePage(0, { "a", "b", "c" }));
    QVERIFY(writePage(1, { "z" }));
    PageSession session;
    session.open();
    QSignalSpy kept(&session, &PageSession::otherVersionKept);
    QSignalSpy reloaded(&session, &PageSession::pageReloadedFromDisk);

    session.editor(0)->insertSpace(0);
    const QByteArray theirs = pageBytes({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" });
    replaceElsewhere(pagePath(0), theirs, inPlace);
    QVERIFY(session.switchTo(1).ok());

    QCOMPARE(kept.count(), 1);
    const QString keptPath = kept.at(0).at(1).toString();
    QVERIFY2(keptPath.startsWith(pagePath(0) + ".conflict-"), qPrintable(keptPath));
    QCOMPARE(readFile(keptPath), theirs);
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "b", "c", "" }));
    // The page with changes of ours is not read again; the other version is never a page.
    QCOMPARE(reloaded.count(), 0);
    QCOMPARE(PageStore().discoverPageCount(), 2);

    // Kept once: our next save replaces what we wrote ourselves.
    QVERIFY(session.switchTo(0).ok());
    session.editor(0)->insertSpace(0);
    QVERIFY(session.save().ok());
    QCOMPARE(kept.count(), 1);
    QCOMPARE(conflictFiles().size(), 1);
}

void TestHostilePages::autosaveKeepsTheOtherVersionToo()
{
    QVERIFY(writePage(0, { "a" }));
    PageSession session;
    session.open();
    session.setAutosaveTiming({ 10, 20, 50 });
    QSignalSpy kept(&session, &PageSession::otherVersionKept);
    session.editor(0)->insertSpace(0);
    const QByteArray theirs = pageBytes({ "x", "y" });
    replaceElsewhere(pagePath(0), theirs, false);
    QTRY_VERIFY(!session.hasUnsavedChanges(0));
    QTRY_COMPARE(kept.count(), 1);
    QCOMPARE(readFile(kept.at(0).at(1).toString()), theirs);
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
}

void TestHostilePages::unchangedPageFollowsItsFile()
{
    QVERIFY(writePage(0, { "a" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray theirs = pageBytes({ "x", "y", "z" });
    replaceElsewhere(pagePath(0), theirs, false);
    QTRY_COMPARE(texts(*window.document()), (QStringList { "x", "y", "z", "" }));
    QCOMPARE(window.status()->saveText(), QStringLiteral("Saved"));
    QVERIFY(window.statusBar()->currentMessage().contains("changed by another program"));
    // Written in place, too.
    replaceElsewhere(pagePath(0), pageBytes({ "q" }), true);
    QTRY_COMPARE(texts(*window.document()), (QStringList { "q", "" }));
    QVERIFY(window.close());
    QCOMPARE(readFile(pagePath(0)), pageBytes({ "q" }));
    QVERIFY(conflictFiles().isEmpty());
}

void TestHostilePages::movedFolderStopsEverySave()
{
    for (int n = 0; n < 3; ++n) {
        QVERIFY(writePage(n, { QString::number(n) }));
    }
    const QList<FileState> before = pageStates(3);
    PageSession session;
    session.open();
    QSignalSpy moved(&session, &PageSession::folderMovedAway);
    session.editor(0)->insertSpace(0);

    const QString away = m_home->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(pageFolder(), away));
    QVERIFY(!session.save().ok());
    QVERIFY(!session.switchTo(1).ok());
    QVERIFY(!session.deletePage(2).ok());
    QCOMPARE(session.pageCount(), 3);
    QCOMPARE(session.currentPage(), 0);
    QCOMPARE(moved.count(), 1);
    QVERIFY(moved.at(0).at(0).toString().contains("moved away"));
    // Nothing appears at the old name, and the folder that went is as it was.
    QVERIFY(!QFileInfo::exists(pageFolder()));
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(stateOf(pageFileIn(away, n)), before.at(n));
    }

    // Saved elsewhere: the page shown as it is, the others byte for byte.
    const QString elsewhere = m_home->filePath(QStringLiteral("rescued"));
    QVERIFY(session.savePagesIn(elsewhere).ok());
    TavroDocument rescued;
    loadPageFile(rescued, pageFileIn(elsewhere, 0));
    QCOMPARE(texts(rescued), (QStringList { " ", "0", "" }));
    QCOMPARE(readFile(pageFileIn(elsewhere, 1)), before.at(1).bytes);
    QCOMPARE(readFile(pageFileIn(elsewhere, 2)), before.at(2).bytes);
    QVERIFY(!QFileInfo::exists(pageFolder()));

    // Moved back: saving goes on where it was.
    QVERIFY(QDir().rename(away, pageFolder()));
    QVERIFY(session.folderProblem().isEmpty());
    QVERIFY(session.switchTo(1).ok());
    QCOMPARE(pageTexts(0), (QStringList { " ", "0", "" }));
    QCOMPARE(stateOf(pagePath(2)), before.at(2));
}

void TestHostilePages::movedFolderBoxSavesElsewhere()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    const QByteArray second = readFile(pagePath(1));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString elsewhere = m_home->filePath(QStringLiteral("rescued"));
    window.setFolderPicker([elsewhere] { return elsewhere; });
    QVERIFY(QDir().rename(pageFolder(), m_home->filePath(QStringLiteral("moved"))));

    QStringList asked;
    int boxes = 0;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("tavro/folderMoved")) {
            return;
        }
        asked << box->text();
        // Retry first: the folder is still away, so the box comes back.
        box->button(++boxes == 1 ? QMessageBox::Retry : QMessageBox::Save)->click();
    });
    timer->start(5);
    window.tabs()->setCurrentIndex(1);
    QTRY_COMPARE(boxes, 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    timer->stop();
    QCOMPARE(window.currentPage()->pageNumber(), 0);
    QVERIFY(asked.value(0).contains("moved away"));
    QCOMPARE(readFile(pageFileIn(elsewhere, 1)), second);
    QVERIFY(QFileInfo::exists(pageFileIn(elsewhere, 0)));
    QVERIFY(!QFileInfo::exists(pageFolder()));
}

// A folder deleted (not moved) holds nothing more to keep apart: saves make it again.
void TestHostilePages::deletedFolderIsMadeAgain()
{
    QVERIFY(writePage(0, { "a" }));
    PageSession session;
    session.open();
    session.editor(0)->insertSpace(0);
    QVERIFY(QDir(pageFolder()).removeRecursively());
    QVERIFY(session.save().ok());
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
    // And the new folder is the one held from then on.
    QVERIFY(session.folderProblem().isEmpty());
    QVERIFY(QDir().rename(pageFolder(), m_home->filePath(QStringLiteral("moved"))));
    QVERIFY(!session.folderProblem().isEmpty());
}

void TestHostilePages::damagedPageIsNotShownSaved()
{
    QVERIFY(writePage(0, { "a", "b" }));
    QByteArray damaged = readFile(pagePath(0));
    damaged.chop(3);
    writeFile(pagePath(0), damaged);
    {
        Tavro window;
        QVERIFY2(window.status()->saveText().startsWith("Not saved: its file is damaged"),
                 qPrintable(window.status()->saveText()));
        QCOMPARE(readFile(pagePath(0)), damaged);
        QVERIFY(window.close());
    }
    QCOMPARE(readFile(pagePath(0)), damaged);
}

void TestHostilePages::memoChangedElsewhereIsKept()
{
    writeMemo(0, "first words\n");
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Not edited: another program's change stays whatever happens.
    runMemoDialog(window, this, [](TavroMemo *) { writeMemo(0, "theirs, unedited\n"); });
    QCOMPARE(memoText(0), QByteArray("theirs, unedited\n"));

    runMemoDialog(window, this, [](TavroMemo *memo) {
        writeMemo(0, "changed elsewhere\n");
        QTest::keyClicks(memo->editor(), "x");
    });
    QCOMPARE(memoText(0), QByteArray("xtheirs, unedited\n"));
    const QStringList kept = QDir(memoFolder()).entryList({ "tavro_0.txt.conflict-*" });
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(QDir(memoFolder()).filePath(kept.at(0))), QByteArray("changed elsewhere\n"));
}

// What SIGTERM, SIGHUP and a lost display run before the program ends (the real program
// is ended so in tst_crash): the memo typed into a moment ago and the page's change.
void TestHostilePages::exitSaverKeepsTheMemoAndThePage()
{
    QVERIFY(writePage(0, { "a" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TavroExitSaver saver(&window);
    window.session()->editor(0)->insertSpace(0);
    runMemoDialog(window, this, [&saver](TavroMemo *memo) {
        QTest::keyClicks(memo->editor(), "typed");
        saver.saveNow();
        QCOMPARE(memoText(0), QByteArray("typed"));
        QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
    });
}

// The tabs of the pages found at start wait hidden while they are added, so that each
// costs no layout of all the others: once the window is up, every tab shows, and so do
// the tabs of pages added before it showed.
void TestHostilePages::everyTabIsShown()
{
    for (int n = 0; n < 4; ++n) {
        QVERIFY(writePage(n, { QString::number(n) }));
    }
    Tavro window;
    window.slotNewPage();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tabLabels(window), (QStringList { "0", "1", "2", "3", "4" }));
    for (int n = 0; n < 5; ++n) {
        QVERIFY(window.tabs()->isTabVisible(n));
    }
    QCOMPARE(window.tabs()->currentIndex(), 4);
}

QTEST_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
