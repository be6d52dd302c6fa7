// The page set's rules on the session alone, without a window: finding the pages, switching
// (save, then load, and never leaving a page that could not be saved), new pages, deletion
// with the renumbering of the later pages and their editors, clearing, pages whose file
// cannot be read, and the pages an export is made of.

#include "pageeditor.h"
#include "pagesession.h"
#include "windowtesting.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace windowtesting;

namespace {

// The page folder becomes a plain file: nothing can be saved or loaded any more.
void blockPageFolder()
{
    QVERIFY(QDir(pageFolder()).removeRecursively());
    writeFile(pageFolder(), "not a folder");
}

} // namespace

class TestPageSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openFindsThePagesUpToTheFirstGap();
    void switchSavesThenLoads();
    void switchIsRefusedWhenTheSaveFails();
    void newPageIsShownEmpty();
    void deleteRenumbersTheLaterPages_data();
    void deleteRenumbersTheLaterPages();
    void lastPageIsNeverDeleted();
    void clearIsOneStepAndSaved();
    void unreadablePageIsReadOnlyAndToldOnce();
    void damagedPageIsToldAtOpenAndEditable();
    void exportGathersThePageShownAndTheFiles();
    void autosaveTimingCanBeSet();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void TestPageSession::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
}

void TestPageSession::cleanup()
{
    m_home.reset();
}

void TestPageSession::openFindsThePagesUpToTheFirstGap()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    QVERIFY(writePage(4, { "e" }));
    PageSession session;
    QSignalSpy added(&session, &PageSession::pageAdded);
    QCOMPARE(session.open(), 3);
    QCOMPARE(added.count(), 3);
    QCOMPARE(session.pageCount(), 3);
    QCOMPARE(session.currentPage(), 0);
    QCOMPARE(texts(*session.document()), (QStringList { "a", "" }));
    for (int n = 0; n < 3; ++n) {
        QVERIFY(session.editor(n));
        QCOMPARE(session.charHeight(n), 16);
    }
    QVERIFY(!session.editor(3));

    // An empty home has page 0 all the same.
    const TemporaryHome empty;
    PageSession fresh;
    QCOMPARE(fresh.open(), 1);
    QCOMPARE(texts(*fresh.document()), QStringList { "" });
}

void TestPageSession::switchSavesThenLoads()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    PageSession session;
    session.open();
    QSignalSpy shown(&session, &PageSession::currentPageChanged);
    session.editor(0)->insertSpace(0);
    QVERIFY(session.hasUnsavedChanges(0));

    QVERIFY(session.switchTo(1).ok());
    QCOMPARE(session.currentPage(), 1);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toInt(), 1);
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
    QCOMPARE(texts(*session.document()), (QStringList { "b", "" }));
    QVERIFY(!session.hasUnsavedChanges(1));

    // Back again: the file is what the document holds, and page 0's history still fits it.
    QVERIFY(session.switchTo(0).ok());
    QCOMPARE(texts(*session.document()), (QStringList { " ", "a", "" }));
    QVERIFY(session.editor(0)->history()->canUndo());
    // Switching to the page shown does nothing.
    QVERIFY(session.switchTo(0).ok());
    QCOMPARE(shown.count(), 2);
}

void TestPageSession::switchIsRefusedWhenTheSaveFails()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    PageSession session;
    session.open();
    QSignalSpy shown(&session, &PageSession::currentPageChanged);
    QSignalSpy saves(&session, &PageSession::pageSaved);
    blockPageFolder();
    session.editor(0)->insertSpace(0);

    const StoreResult switched = session.switchTo(1);
    QVERIFY(!switched.ok());
    QVERIFY(!switched.reason().isEmpty());
    QCOMPARE(session.currentPage(), 0);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(texts(*session.document()), (QStringList { " ", "a", "" }));
    QVERIFY(session.hasUnsavedChanges(0));

    // A new page is added all the same, but the page that could not be saved stays shown.
    QVERIFY(!session.newPage().ok());
    QCOMPARE(session.pageCount(), 3);
    QCOMPARE(session.currentPage(), 0);
}

void TestPageSession::newPageIsShownEmpty()
{
    QVERIFY(writePage(0, { "a" }));
    PageSession session;
    session.open();
    session.editor(0)->insertSpace(0);
    QSignalSpy added(&session, &PageSession::pageAdded);
    QVERIFY(session.newPage().ok());
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 1);
    QCOMPARE(session.pageCount(), 2);
    QCOMPARE(session.currentPage(), 1);
    QCOMPARE(texts(*session.document()), QStringList { "" });
    QCOMPARE(pageTexts(0), (QStringList { " ", "a", "" }));
    // Its file is written when it is left.
    QCOMPARE(pageTexts(1), QStringList { "<missing>" });
    QVERIFY(session.switchTo(0).ok());
    QCOMPARE(pageTexts(1), QStringList { "" });
}

void TestPageSession::deleteRenumbersTheLaterPages_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("shownAfter");
    QTest::addColumn<QStringList>("documentAfter");
    QTest::addColumn<QStringList>("filesAfter");

    // The next page takes the deleted one's place; the last page gives way to the one before.
    QTest::newRow("first, shown") << 0 << 0 << 0 << QStringList { "b", "" }
                                  << QStringList { "b", "c" };
    QTest::newRow("middle, shown")
        << 1 << 1 << 1 << QStringList { "c", "" } << QStringList { "a", "c" };
    QTest::newRow("last, shown") << 2 << 2 << 1 << QStringList { "b", "" }
                                 << QStringList { "a", "b" };
    QTest::newRow("before the shown")
        << 2 << 0 << 1 << QStringList { "c", "" } << QStringList { "b", "c" };
    QTest::newRow("after the shown")
        << 0 << 1 << 0 << QStringList { "a", "" } << QStringList { "a", "c" };
}

void TestPageSession::deleteRenumbersTheLaterPages()
{
    QFETCH(int, shown);
    QFETCH(int, deleted);
    QFETCH(int, shownAfter);
    QFETCH(QStringList, documentAfter);
    QFETCH(QStringList, filesAfter);

    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(writePage(2, { "c" }));
    PageSession session;
    session.open();
    QVERIFY(session.switchTo(shown).ok());
    QList<PageEditor *> editors { session.editor(0), session.editor(1), session.editor(2) };
    editors.removeAt(deleted);
    QSignalSpy removed(&session, &PageSession::pageRemoved);
    QSignalSpy renumbered(&session, &PageSession::pagesRenumbered);

    QVERIFY(session.deletePage(deleted).ok());
    QCOMPARE(session.pageCount(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toInt(), deleted);
    QCOMPARE(renumbered.count(), deleted < 2 ? 1 : 0);
    QCOMPARE(session.currentPage(), shownAfter);
    QCOMPARE(session.autosaver()->page(), shownAfter);
    QCOMPARE(texts(*session.document()), documentAfter);
    // Every page keeps its editor under its new number.
    QCOMPARE(session.editor(0), editors.at(0));
    QCOMPARE(session.editor(1), editors.at(1));
    QStringList files;
    for (int n = 0; n < 3; ++n) {
        files << pageTexts(n).value(0);
    }
    QCOMPARE(files, filesAfter + QStringList { "<missing>" });
}

void TestPageSession::lastPageIsNeverDeleted()
{
    QVERIFY(writePage(0, { "a" }));
    PageSession session;
    session.open();
    QVERIFY(!session.deletePage(0).ok());
    QCOMPARE(session.pageCount(), 1);
    QCOMPARE(pageTexts(0), (QStringList { "a", "" }));
}

void TestPageSession::clearIsOneStepAndSaved()
{
    QVERIFY(writePage(0, { "a", "b" }));
    PageSession session;
    session.open();
    QVERIFY(session.clearPage(2).ok());
    QCOMPARE(pageTexts(0), QStringList { "" });
    session.editor(0)->undo();
    QCOMPARE(texts(*session.document()), (QStringList { "a", "b", "" }));

    blockPageFolder();
    const StoreResult failed = session.clearPage(0);
    QVERIFY(!failed.ok());
    QCOMPARE(texts(*session.document()), QStringList { "" });
}

void TestPageSession::unreadablePageIsReadOnlyAndToldOnce()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(QDir().mkpath(pagePath(1)));
    PageSession session;
    QSignalSpy problems(&session, &PageSession::readProblem);
    QCOMPARE(session.open(), 2);
    QCOMPARE(problems.count(), 0);

    QVERIFY(session.switchTo(1).ok());
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(0).toInt(), 1);
    QVERIFY(session.isUnreadable(1));
    QCOMPARE(session.readOf(1).reason, QStringLiteral("is a folder"));
    QVERIFY(session.editor(1)->isReadOnly());
    session.editor(1)->insertSpace(0);
    QCOMPARE(texts(*session.document()), QStringList { "" });
    // Never saved: leaving the page leaves its file (a folder) as it is.
    QVERIFY(session.switchTo(0).ok());
    QVERIFY(QFileInfo(pagePath(1)).isDir());
    QVERIFY(!session.editor(0)->isReadOnly());

    // Told once, however often the page is shown.
    QVERIFY(session.switchTo(1).ok());
    QCOMPARE(problems.count(), 1);
}

void TestPageSession::damagedPageIsToldAtOpenAndEditable()
{
    QVERIFY(writePage(0, { "a", "b" }));
    QFile file(pagePath(0));
    QVERIFY(file.resize(file.size() - 3));
    PageSession session;
    QSignalSpy problems(&session, &PageSession::readProblem);
    session.open();
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).value<PageReadResult>().status, PageReadResult::Damaged);
    QVERIFY(!session.editor(0)->isReadOnly());
    session.editor(0)->insertSpace(0);
    // The whole file is kept before the page is saved over it.
    QVERIFY(session.save().ok());
    QVERIFY(QFile::exists(pagePath(0) + QStringLiteral(".damaged")));
    QCOMPARE(pageTexts(0).value(0), QStringLiteral(" "));
}

void TestPageSession::exportGathersThePageShownAndTheFiles()
{
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    QVERIFY(QDir().mkpath(pagePath(2)));
    PageSession session;
    session.open();
    // The page shown as it is in memory, unsaved edits included.
    session.editor(0)->insertSpace(0);

    const std::vector<LoadedPage> pages = session.pagesForExport();
    QCOMPARE(pages.size(), size_t(3));
    QVERIFY(pages[0].isUsable());
    QCOMPARE(texts(pages[0].document), (QStringList { " ", "a", "" }));
    QVERIFY(pages[1].isUsable());
    QCOMPARE(texts(pages[1].document), (QStringList { "b", "" }));
    QCOMPARE(pages[1].path, pagePath(1));
    // What tavro-export says of the same file.
    QVERIFY(!pages[2].isUsable());
    QCOMPARE(pages[2].error(), loadPage(pagePath(2)).error());
    QVERIFY(pages[2].error().contains(QLatin1String("is a folder")));
}

void TestPageSession::autosaveTimingCanBeSet()
{
    QVERIFY(writePage(0, { "a" }));
    PageSession session(homeFolder(), PageAutosaver::Timing { 20, 40, 40 });
    session.open();
    session.editor(0)->insertSpace(0);
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), (QStringList { " ", "a", "" }), 1000);
    // The file is in place before the worker's word that it is reaches the session.
    QTRY_VERIFY_WITH_TIMEOUT(!session.hasUnsavedChanges(0), 1000);

    // Changed timings keep counting a change not yet saved as one.
    session.setAutosaveTiming(PageAutosaver::Timing { 60000, 60000, 60000 });
    session.editor(0)->insertSpace(0);
    session.setAutosaveTiming(PageAutosaver::Timing { 20, 40, 40 });
    QVERIFY(session.hasUnsavedChanges(0));
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0), (QStringList { " ", " ", "a", "" }), 1000);
}

QTEST_MAIN(TestPageSession)
#include "tst_pagesession.moc"
