// The autosaver on its own, without a window: a document, a store in a temporary home
// folder and short timings, so that each case takes a fraction of a second.

#include "pageautosaver.h"
#include "pagestore.h"
#include "tavrodocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Milliseconds: a save 40 ms after the last change, at most 100 ms after the first, a
// retry every 60 ms.
const PageAutosaver::Timing Short { 40, 100, 60 };

QStringList fileTexts(const PageStore &store, int n)
{
    if (!QFileInfo::exists(store.pagePath(n))) {
        return { QStringLiteral("<missing>") };
    }
    TavroDocument page;
    PageStore::loadFile(store.pagePath(n), page);
    QStringList texts;
    for (const TavroChar &c : page.characters()) {
        texts << c.text();
    }
    return texts;
}

QStringList texts(const TavroDocument &document)
{
    QStringList result;
    for (const TavroChar &c : document.characters()) {
        result << c.text();
    }
    return result;
}

void append(TavroDocument &document, const QString &text)
{
    document.insertAt(document.count() - 1, TavroChar(text));
}

} // namespace

class tst_PageAutosaver : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void unchangedPageIsNeverWritten();
    void changeReachesItsFile();
    void steadyChangesAreSavedMeanwhile();
    void saveOfTheWindowIsNotOvertaken();
    void failureIsToldOnceAndRetried();
    void saveOfAPageThatLeftIsNotCounted();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<PageStore> m_store;
    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<PageAutosaver> m_autosaver;
};

void tst_PageAutosaver::init()
{
    m_autosaver.reset();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_store = std::make_unique<PageStore>(m_home->path());
    m_document = std::make_unique<TavroDocument>();
    m_autosaver = std::make_unique<PageAutosaver>(*m_store, m_document.get(), Short);
    m_autosaver->pageLoaded(0);
}

void tst_PageAutosaver::unchangedPageIsNeverWritten()
{
    QTest::qWait(250);
    QVERIFY(!QFileInfo::exists(m_store->pagePath(0)));
    QVERIFY(m_autosaver->isSaved());
    QCOMPARE(m_autosaver->finishedSaves(), 0);
}

void tst_PageAutosaver::changeReachesItsFile()
{
    QSignalSpy states(m_autosaver.get(), &PageAutosaver::saveStateChanged);
    append(*m_document, QStringLiteral("a"));
    m_autosaver->pageChanged();
    QVERIFY(!m_autosaver->isSaved());
    QTRY_COMPARE_WITH_TIMEOUT(fileTexts(*m_store, 0), (QStringList { "a", "" }), 1000);
    QTRY_VERIFY(m_autosaver->isSaved());
    // Not saved yet, then saved: told once each.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0), (QList<QVariant> { 0, false, QString() }));
    QCOMPARE(states.at(1), (QList<QVariant> { 0, true, QString() }));
}

void tst_PageAutosaver::steadyChangesAreSavedMeanwhile()
{
    // A change every 20 ms is never quiet for 40 ms: the saves come from the longest wait.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) {
        append(*m_document, QStringLiteral("x"));
        m_autosaver->pageChanged();
        QTest::qWait(20);
    }
    QVERIFY2(m_autosaver->finishedSaves() >= 2,
             qPrintable(QString::number(m_autosaver->finishedSaves())));
    QVERIFY(fileTexts(*m_store, 0).size() > 1);
    QTRY_COMPARE_WITH_TIMEOUT(fileTexts(*m_store, 0), texts(*m_document), 1000);
    QTRY_VERIFY(m_autosaver->isSaved());
}

void tst_PageAutosaver::saveOfTheWindowIsNotOvertaken()
{
    // A save at the first turn of the event loop, of a big page, so the worker is still
    // writing it when the window saves a later state of the page itself.
    PageAutosaver saver(*m_store, m_document.get(), PageAutosaver::Timing { 0, 0, 60 });
    saver.pageLoaded(0);
    for (int i = 0; i < 50000; ++i) {
        append(*m_document, QStringLiteral("old"));
    }
    saver.pageChanged();
    QCoreApplication::processEvents();
    m_document->reset();
    append(*m_document, QStringLiteral("new"));
    saver.pageChanged();

    // What the window does when it leaves, clears or closes the page.
    saver.waitForSaves();
    QCOMPARE(saver.finishedSaves(), 1);
    const StoreResult saved = m_store->save(0, *m_document);
    QVERIFY(saved.ok());
    saver.pageSaved(saved);
    QVERIFY(saver.isSaved());

    // No older snapshot lands after it, and nothing is saved again.
    QTest::qWait(100);
    QCOMPARE(fileTexts(*m_store, 0), (QStringList { "new", "" }));
    QCOMPARE(saver.finishedSaves(), 1);
}

void tst_PageAutosaver::failureIsToldOnceAndRetried()
{
    QFile blocker(m_home->filePath(QStringLiteral("Applications")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy states(m_autosaver.get(), &PageAutosaver::saveStateChanged);

    append(*m_document, QStringLiteral("a"));
    m_autosaver->pageChanged();
    QTRY_VERIFY(!m_autosaver->failure().isEmpty());
    const int attempts = m_autosaver->finishedSaves();
    QTRY_VERIFY(m_autosaver->finishedSaves() >= attempts + 3);
    // Not saved yet, then the failure: nothing more however often it is tried again.
    QCOMPARE(states.size(), 2);
    QVERIFY(!states.at(1).at(1).toBool());
    QVERIFY(states.at(1).at(2).toString().contains(m_store->pageFolder()));

    QVERIFY(QFile::remove(blocker.fileName()));
    QTRY_COMPARE(fileTexts(*m_store, 0), (QStringList { "a", "" }));
    QTRY_VERIFY(m_autosaver->isSaved());
    QCOMPARE(states.size(), 3);
    QCOMPARE(states.at(2), (QList<QVariant> { 0, true, QString() }));
}

void tst_PageAutosaver::saveOfAPageThatLeftIsNotCounted()
{
    append(*m_document, QStringLiteral("page zero"));
    m_autosaver->pageChanged();
    QTRY_VERIFY(m_autosaver->finishedSaves() > 0);
    // Page 1 comes in; its changes are its own, and nothing of page 0 saves them.
    m_autosaver->pageLoaded(1);
    m_document->reset();
    append(*m_document, QStringLiteral("page one"));
    m_autosaver->pageChanged();
    QCOMPARE(m_autosaver->page(), 1);
    QVERIFY(!m_autosaver->isSaved());
    QTRY_COMPARE(fileTexts(*m_store, 1), (QStringList { "page one", "" }));
    QCOMPARE(fileTexts(*m_store, 0), (QStringList { "page zero", "" }));

    // A renumbered page keeps its state and saves under its new number.
    m_autosaver->renumber(0);
    append(*m_document, QStringLiteral("more"));
    m_autosaver->pageChanged();
    QTRY_COMPARE(fileTexts(*m_store, 0), (QStringList { "page one", "more", "" }));
}

QTEST_GUILESS_MAIN(tst_PageAutosaver)
#include "tst_pageautosaver.moc"
