// Autosave and the page folder's lock in the real window: edits reach their page file within
// two seconds without leaving the page, a failing save is told once in the status bar and
// retried, untouched pages are never rewritten, and a second window on the same pages is
// refused.

#include "tavro.h"
#include "tavrostatus.h"
#include "windowtesting.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace windowtesting;

namespace {

// The autosave's waits, a fifth of the program's: a save 200 ms after the last change, at
// the latest 300 ms after the first unsaved one, a retry every 400 ms. Every change is then
// in its file within 400 ms.
const PageAutosaver::Timing Fast { 200, 300, 400 };
const int InFileLimit = 400;
// Within this a change must be in its file (the limit and the test's slack).
const int InFileWithin = 1500;

// A window on the pages of the temporary HOME whose autosave runs at the fast timing.
struct FastWindow : Tavro
{
    FastWindow() { session()->setAutosaveTiming(Fast); }
};

// The file's inode, which a save replaces: the same number means the file was not rewritten.
ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

void blockPageFolder()
{
    QVERIFY(QDir(pageFolder()).removeRecursively());
    writeFile(pageFolder(), "not a folder");
}

// A glyph written with the mouse and committed, as its timer would.
void writeGlyph(TavroWidget *page, int x)
{
    writeStroke(page, QPoint(x, 40), QPoint(x + 10, 70));
    page->commitPendingGlyph();
}

} // namespace

class tst_Autosave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editsReachTheirFile_data();
    void editsReachTheirFile();
    void keepsSavingWhileWriting();
    void undoIsSavedToo();
    void untouchedPagesAreNotRewritten();
    void failingSaveIsToldOnceAndRetried();
    void pipeAsPageFileDoesNotBlockStartUp();
    void secondWindowOnTheSamePagesIsRefused();
    void lockOfAGoneProgramIsTakenOver();

private:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<QObject> m_watchers;
};

void tst_Autosave::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
}

void tst_Autosave::cleanup()
{
    m_watchers.reset();
    m_home.reset();
}

void tst_Autosave::editsReachTheirFile_data()
{
    QTest::addColumn<bool>("newPage");
    QTest::newRow("the open page") << false;
    QTest::newRow("a new page") << true;
}

void tst_Autosave::editsReachTheirFile()
{
    QFETCH(bool, newPage);
    QVERIFY(writePage(0, { "a" }));
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (newPage) {
        window.slotNewPage();
    }
    const int n = newPage ? 1 : 0;
    QCOMPARE(window.currentPage()->pageNumber(), n);

    writeGlyph(window.currentPage(), 20);
    button(window, "tavro/space")->click();
    writeGlyph(window.currentPage(), 60);
    const QStringList expected = texts(*window.document());
    QCOMPARE(expected.count(QStringLiteral("<stroke>")), 2);

    // Without leaving the page, clearing it or closing the window.
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(n), expected, InFileWithin);
    QTRY_COMPARE(window.status()->saveText(), QStringLiteral("Saved"));
    QVERIFY(window.autosaver()->isSaved());
    QCOMPARE(window.currentPage()->pageNumber(), n);
}

void tst_Autosave::keepsSavingWhileWriting()
{
    // A space every 60 ms never leaves the page quiet for long enough; the file still
    // follows within the limit of each change while the writing goes on.
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer writing;
    writing.start();
    QList<qint64> written;
    while (writing.elapsed() < 3 * InFileLimit / 2) {
        button(window, "tavro/space")->click();
        written << writing.elapsed();
        QTest::qWait(60);
    }
    const qint64 now = writing.elapsed();
    const qsizetype due = std::count_if(written.begin(), written.end(),
                                        [now](qint64 at) { return at < now - InFileLimit; });
    QVERIFY(due >= 2);
    QVERIFY2(pageTexts(0).count(QStringLiteral(" ")) >= due,
             qPrintable(QStringLiteral("%1 of %2 spaces in the file")
                            .arg(pageTexts(0).count(QStringLiteral(" ")))
                            .arg(due)));
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), texts(*window.document()), InFileWithin);
}

void tst_Autosave::undoIsSavedToo()
{
    QVERIFY(writePage(0, { "a", "b" }));
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button(window, "tavro/space")->click();
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), (QStringList { " ", "a", "b", "" }), InFileWithin);
    window.currentPage()->undo();
    QCOMPARE(texts(*window.document()), (QStringList { "a", "b", "" }));
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), (QStringList { "a", "b", "" }), InFileWithin);
}

void tst_Autosave::untouchedPagesAreNotRewritten()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    const ino_t page0 = inodeOf(pagePath(0));
    const ino_t page1 = inodeOf(pagePath(1));
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Sizes are no change of the page.
    window.setPageSize(window.currentPage(), 32);

    // Longer than autosave ever waits, so a save would have happened by now.
    QTest::qWait(InFileLimit + 200);
    QCOMPARE(inodeOf(pagePath(0)), page0);
    QCOMPARE(inodeOf(pagePath(1)), page1);
    QCOMPARE(window.status()->saveText(), QStringLiteral("Saved"));

    // An edit on page 0 writes page 0 only.
    button(window, "tavro/space")->click();
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), (QStringList { " ", "a", "" }), InFileWithin);
    QCOMPARE(inodeOf(pagePath(1)), page1);
}

void tst_Autosave::failingSaveIsToldOnceAndRetried()
{
    QVERIFY(writePage(0, { "a" }));
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy states(window.autosaver(), &PageAutosaver::saveStateChanged);

    blockPageFolder();
    button(window, "tavro/space")->click();
    const QStringList edited = texts(*window.document());
    QTRY_VERIFY_WITH_TIMEOUT(window.status()->saveText().startsWith(QLatin1String("Not saved: ")),
                             InFileWithin);
    QVERIFY2(window.status()->saveText().contains(QDir::toNativeSeparators(pageFolder())),
             qPrintable(window.status()->saveText()));
    QVERIFY(window.windowTitle().endsWith(QStringLiteral(" \u2022")));

    // Two more attempts fail meanwhile; none opens a box, and the state is told once.
    int boxes = 0;
    auto *watcher = new QTimer(m_watchers.get());
    connect(watcher, &QTimer::timeout, watcher, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++boxes;
            box->close();
        }
    });
    watcher->start(20);
    const int attempts = window.autosaver()->finishedSaves();
    QTRY_VERIFY_WITH_TIMEOUT(window.autosaver()->finishedSaves() >= attempts + 2, 4 * Fast.retry);
    QCOMPARE(boxes, 0);
    int failures = 0;
    for (const QList<QVariant> &state : states) {
        failures += state.at(2).toString().isEmpty() ? 0 : 1;
    }
    QCOMPARE(failures, 1);
    QCOMPARE(texts(*window.document()), edited);

    // Once the folder can be made again, the next attempt saves the page.
    QVERIFY(QFile::remove(pageFolder()));
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), edited, InFileWithin);
    QTRY_COMPARE(window.status()->saveText(), QStringLiteral("Saved"));
    QCOMPARE(boxes, 0);
}

void tst_Autosave::pipeAsPageFileDoesNotBlockStartUp()
{
    // Opening a pipe for reading would wait for a writer: before the window ever showed.
    QVERIFY(writePage(0, { "a" }));
    QCOMPARE(::mkfifo(QFile::encodeName(pagePath(1)).constData(), 0600), 0);
    BoxAnswer answers({ BoxAnswer::Ok, BoxAnswer::Ok });
    FastWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pageCount(), 2);
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(window.currentPage()->pageNumber(), 1);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(pagePath(1)).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void tst_Autosave::secondWindowOnTheSamePagesIsRefused()
{
    const std::unique_ptr<Tavro> first = Tavro::open();
    QVERIFY(first);
    BoxAnswer answer(BoxAnswer::Ok);
    const std::unique_ptr<Tavro> second = Tavro::open();
    QVERIFY(!second);
    QVERIFY(answer.answered());
    QVERIFY2(answer.text().contains(QStringLiteral("open in another window")),
             qPrintable(answer.text()));
    QVERIFY(answer.text().contains(QDir::toNativeSeparators(pageFolder())));

    // Pages of another home are another matter.
    const TemporaryHome otherHome;
    QVERIFY(Tavro::open());
}

void tst_Autosave::lockOfAGoneProgramIsTakenOver()
{
    // A program that took the lock and was killed before it could let go of it.
    QVERIFY(QDir().mkpath(pageFolder()));
    const QString lockPath = pageFolder() + QStringLiteral("/tavro.lock");
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        ::_exit(lock.tryLock(0) ? (::kill(::getpid(), SIGKILL), 0) : 3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(QFileInfo::exists(lockPath));

    const std::unique_ptr<Tavro> window = Tavro::open();
    QVERIFY(window);
}

QTEST_MAIN(tst_Autosave)
#include "tst_autosave.moc"
