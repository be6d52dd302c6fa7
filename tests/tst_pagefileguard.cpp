// The store on page files that were not read whole, without a window: which saves and
// deletions go ahead, what is kept beside a damaged page, and that what was learnt of a page
// follows it when the pages before it are deleted.

#include "pagebytes.h"
#include "pagestore.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// A page of one text character, as the store writes it.
QByteArray textPage(char letter)
{
    return pageHeader + QByteArray::fromHex("53540000000200") + QByteArray(1, letter) + "E"
        + endMarkerRecord;
}

} // namespace

class tst_PageFileGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void saveAfterLoad_data();
    void saveAfterLoad();
    void deleteKeepsTheDamagedPage_data();
    void deleteKeepsTheDamagedPage();
    void unreadablePageFollowsItsFile();

private:
    QStringList keptFiles() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<PageStore> m_store;
};

void tst_PageFileGuard::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_store = std::make_unique<PageStore>(m_home->path());
    QVERIFY(QDir().mkpath(m_store->pageFolder()));
}

QStringList tst_PageFileGuard::keptFiles() const
{
    return QDir(m_store->pageFolder())
        .entryList({ QStringLiteral("*.damaged*") }, QDir::Files, QDir::Name);
}

void tst_PageFileGuard::saveAfterLoad_data()
{
    // What stands at page 0 when it is loaded and then saved twice.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("kept");

    QTest::newRow("whole page") << "file" << textPage('a') << true << false;
    QTest::newRow("no file") << "none" << QByteArray() << true << false;
    QTest::newRow("damaged count")
        << "file" << pageHeader + QByteArray::fromHex("5354ffffff0045") << true << true;
    QTest::newRow("wrong version")
        << "file" << QByteArray(textPage('a')).replace(14, 1, "\x02") << true << true;
    QTest::newRow("folder") << "folder" << QByteArray() << false << false;
    QTest::newRow("named pipe") << "pipe" << QByteArray() << false << false;
}

void tst_PageFileGuard::saveAfterLoad()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, saved);
    QFETCH(bool, kept);
    const QString path = m_store->pagePath(0);
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path, bytes));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const mode_t type = entryType(path);

    TavroDocument document;
    m_store->load(0, document);
    QCOMPARE(entryType(path), type);
    if (kind == QLatin1String("file")) {
        QCOMPARE(contents(path).toHex(), bytes.toHex());
    }
    // Whatever was read, the page written is "z".
    document.reset();
    document.insertAt(0, TavroChar(QStringLiteral("z")));

    for (int round = 0; round < 2; ++round) {
        const StoreResult result = m_store->save(0, document);
        QCOMPARE(result.ok(), saved);
        if (saved) {
            QCOMPARE(contents(path).toHex(), textPage('z').toHex());
        } else {
            QVERIFY2(result.reason().contains(QLatin1String("left as it is")),
                     qPrintable(result.reason()));
            QCOMPARE(entryType(path), type);
        }
        // One copy, of the file as it was found, however often the page is saved.
        QCOMPARE(keptFiles(), kept ? QStringList { "0.tavro.damaged" } : QStringList());
        if (kept) {
            QCOMPARE(contents(path + ".damaged").toHex(), bytes.toHex());
        }
    }
}

void tst_PageFileGuard::deleteKeepsTheDamagedPage_data()
{
    QTest::addColumn<int>("deleted");
    QTest::newRow("the last page") << 1;
    QTest::newRow("a page before another") << 0;
}

// Deleting a page that was damaged and never saved keeps what could not be read.
void tst_PageFileGuard::deleteKeepsTheDamagedPage()
{
    QFETCH(int, deleted);
    const QByteArray damaged = pageHeader + QByteArray::fromHex("485000ffffff");
    QVERIFY(writeFile(m_store->pagePath(0), textPage('a')));
    QVERIFY(writeFile(m_store->pagePath(1), textPage('b')));
    QVERIFY(writeFile(m_store->pagePath(deleted), damaged));
    TavroDocument document;
    QCOMPARE(m_store->load(deleted, document).status, PageReadResult::Damaged);

    QVERIFY(m_store->removePage(deleted, 2).ok());
    QCOMPARE(m_store->discoverPageCount(), 1);
    QCOMPARE(contents(m_store->pagePath(0)), deleted == 0 ? textPage('b') : textPage('a'));
    const QString kept = m_store->pageFolder() + QStringLiteral("/%1.tavro.damaged").arg(deleted);
    QCOMPARE(keptFiles(), QStringList { QFileInfo(kept).fileName() });
    QCOMPARE(contents(kept).toHex(), damaged.toHex());
}

// Page 2 cannot be read; deleting page 0 makes it page 1, which still may not be saved.
void tst_PageFileGuard::unreadablePageFollowsItsFile()
{
    QVERIFY(writeFile(m_store->pagePath(0), textPage('a')));
    QVERIFY(writeFile(m_store->pagePath(1), textPage('b')));
    QCOMPARE(::mkfifo(QFile::encodeName(m_store->pagePath(2)).constData(), 0600), 0);
    TavroDocument document;
    QCOMPARE(m_store->load(2, document).status, PageReadResult::Unreadable);
    QCOMPARE(m_store->load(0, document).status, PageReadResult::Complete);

    QVERIFY(m_store->removePage(0, 3).ok());
    QCOMPARE(entryType(m_store->pagePath(1)), mode_t(S_IFIFO));
    QCOMPARE(m_store->guard().readOf(1).status, PageReadResult::Unreadable);
    QCOMPARE(m_store->guard().readOf(0).status, PageReadResult::Complete);
    QVERIFY(!m_store->save(1, document).ok());
    QCOMPARE(entryType(m_store->pagePath(1)), mode_t(S_IFIFO));
    QVERIFY(m_store->save(0, document).ok());
    QCOMPARE(contents(m_store->pagePath(0)), textPage('a'));
}

QTEST_APPLESS_MAIN(tst_PageFileGuard)
#include "tst_pagefileguard.moc"
