// The page store on real files in a temporary home folder, without a window: finding the
// pages, the one load path, saving, and deleting with the renumbering of later pages and
// their memos, also when the deletion is cut off after any of its steps.

#include "atomicfile.h"
#include "pagestore.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A page whose only character before the end marker is its label, so that a file tells
// which page it holds.
TavroDocument labelledPage(const QString &label)
{
    TavroDocument page;
    page.insertAt(0, TavroChar(label));
    return page;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The page file bytes of the header alone: no characters, and no end marker.
const QByteArray HeaderOnly = QByteArray::fromHex("0000000a0054004100560052004f00");

// What the next start finds: per page number its label and its memo ("" for none).
struct Slot
{
    QString page;
    QString memo;
};

QList<Slot> foundPages(const PageStore &store)
{
    QList<Slot> found;
    const int count = store.discoverPageCount();
    for (int n = 0; n < count; ++n) {
        TavroDocument page;
        const PageReadResult load = PageStore::loadFile(store.pagePath(n), page);
        Slot slot;
        slot.page
            = load.isComplete() && page.count() == 2 ? page.at(0).text() : QStringLiteral("?");
        slot.memo = QString::fromUtf8(readFile(store.memoPath(n)));
        found << slot;
    }
    return found;
}

QStringList pageLabels(const QList<Slot> &found)
{
    QStringList labels;
    for (const Slot &slot : found) {
        labels << slot.page;
    }
    return labels;
}

// The labels with one pair of equal neighbours, if there is one, taken as one.
QStringList withoutOneRepeat(QStringList labels)
{
    for (int k = 1; k < labels.size(); ++k) {
        if (labels.at(k) == labels.at(k - 1)) {
            labels.removeAt(k);
            break;
        }
    }
    return labels;
}

} // namespace

class tst_Store : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void discovery_data();
    void discovery();
    void loadRestoresEndMarker_data();
    void loadRestoresEndMarker();
    void loadDoesNotOpenOddFiles_data();
    void loadDoesNotOpenOddFiles();
    void saveMakesFolderAndReplacesWhole();
    void saveIntoBlockedFolderFails();
    void discoveryRemovesLeftovers();

    void removePage_data();
    void removePage();
    void removePageStoppedAtEveryStep_data();
    void removePageStoppedAtEveryStep();

    void homeIsDecodedAsFileNames();
    void homeFromUserDatabaseWhenUnset();

private:
    // Pages "p0" .. "p<count-1>"; memo n is "m<n>" where memos has a '1' at index n.
    void writePages(int count, const QString &memos);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<PageStore> m_store;
};

void tst_Store::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_store = std::make_unique<PageStore>(m_home->path());
}

void tst_Store::writePages(int count, const QString &memos)
{
    for (int n = 0; n < count; ++n) {
        QVERIFY(m_store->save(n, labelledPage(QStringLiteral("p%1").arg(n))).ok());
        if (n < memos.size() && memos.at(n) == QLatin1Char('1')) {
            writeFile(m_store->memoPath(n), QStringLiteral("m%1").arg(n).toUtf8());
        }
    }
}

void tst_Store::discovery_data()
{
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<int>("count");
    QTest::newRow("no files: page 0 all the same") << QList<int> {} << 1;
    QTest::newRow("0 only") << QList<int> { 0 } << 1;
    QTest::newRow("0 to 3") << QList<int> { 0, 1, 2, 3 } << 4;
    QTest::newRow("the first gap ends the search") << QList<int> { 0, 1, 3, 4 } << 2;
    QTest::newRow("without 0, page 1 is still found") << QList<int> { 1, 2 } << 3;
    QTest::newRow("without 0 and 1, nothing after") << QList<int> { 2 } << 1;
}

void tst_Store::discovery()
{
    QFETCH(QList<int>, files);
    QFETCH(int, count);
    for (const int n : files) {
        QVERIFY(m_store->save(n, labelledPage(QString::number(n))).ok());
    }
    // Names that are not pages, beside them.
    writeFile(m_store->pageFolder() + QStringLiteral("/5.tavro.moving"), "x");
    writeFile(m_store->pageFolder() + QStringLiteral("/tavro.lock"), "x");
    QCOMPARE(m_store->discoverPageCount(), count);
}

void tst_Store::loadRestoresEndMarker_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("texts");
    const int complete = PageReadResult::Complete;
    const int damaged = PageReadResult::Damaged;
    QTest::newRow("header only") << HeaderOnly << complete << QStringList { "" };
    QTest::newRow("a space without the end marker")
        << HeaderOnly + QByteArray::fromHex("535400000002002045") << complete
        << QStringList { " ", "" };
    // The cut record reads as a Text character without text, which is no end marker.
    QTest::newRow("cut in the middle of a record")
        << HeaderOnly + QByteArray::fromHex("5354000000020020455354000000") << damaged
        << QStringList { " ", QString(), "" };
    QTest::newRow("whole page") << HeaderOnly
            + QByteArray::fromHex("53540000000200204553540000000045")
                                << complete << QStringList { " ", "" };
    QTest::newRow("not a page file") << QByteArray("hello") << damaged << QStringList { "" };
    QTest::newRow("empty file") << QByteArray() << damaged << QStringList { "" };
}

void tst_Store::loadRestoresEndMarker()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QStringList, texts);
    writeFile(m_store->pagePath(0), bytes);
    TavroDocument document = labelledPage(QStringLiteral("old content"));
    const PageReadResult load = m_store->load(0, document);
    QCOMPARE(int(load.status), status);
    QStringList loaded;
    for (const TavroChar &c : document.characters()) {
        loaded << c.text();
    }
    QCOMPARE(loaded, texts);
    QVERIFY(document.at(document.count() - 1).isEndMarker());
}

void tst_Store::loadDoesNotOpenOddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("missing") << "missing" << int(PageReadResult::Missing);
    QTest::newRow("pipe") << "pipe" << int(PageReadResult::Unreadable);
    QTest::newRow("folder") << "folder" << int(PageReadResult::Unreadable);
    QTest::newRow("link to a pipe") << "link to a pipe" << int(PageReadResult::Unreadable);
    // No file can stand there: the page is new, and its save tells why it cannot be made.
    QTest::newRow("page folder is a plain file") << "blocked" << int(PageReadResult::Missing);
}

void tst_Store::loadDoesNotOpenOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    const QString path = m_store->pagePath(0);
    QVERIFY(QDir().mkpath(m_store->pageFolder()));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link to a pipe")) {
        const QByteArray fifo = QFile::encodeName(m_home->filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::symlink(fifo.constData(), name.constData()), 0);
    } else if (kind == QLatin1String("blocked")) {
        QVERIFY(QDir(m_store->pageFolder()).removeRecursively());
        writeFile(m_store->pageFolder(), "in the way");
    }
    // Opening a pipe for reading would wait here for a writer that never comes.
    TavroDocument document = labelledPage(QStringLiteral("old content"));
    const PageReadResult load = PageStore::loadFile(path, document);
    QCOMPARE(int(load.status), status);
    QCOMPARE(load.reason.isEmpty(), status != PageReadResult::Unreadable);
    QCOMPARE(document.count(), 1);
    QVERIFY(document.at(0).isEndMarker());
}

void tst_Store::saveMakesFolderAndReplacesWhole()
{
    QVERIFY(!QFileInfo::exists(m_store->pageFolder()));
    QVERIFY(m_store->save(3, labelledPage(QStringLiteral("first"))).ok());
    QVERIFY(m_store->save(3, labelledPage(QStringLiteral("second"))).ok());
    TavroDocument document;
    QCOMPARE(m_store->load(3, document).status, PageReadResult::Complete);
    QCOMPARE(document.at(0).text(), QStringLiteral("second"));
    // The atomic write leaves no file of its own behind.
    QCOMPARE(QDir(m_store->pageFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList { "3.tavro" });
}

void tst_Store::saveIntoBlockedFolderFails()
{
    // A plain file where the page folder should be holds for root too.
    writeFile(m_home->filePath(QStringLiteral("Applications")), "in the way");
    const StoreResult result = m_store->save(0, labelledPage(QStringLiteral("p")));
    QVERIFY(!result.ok());
    QVERIFY2(result.reason().contains(QDir::toNativeSeparators(m_store->pageFolder())),
             qPrintable(result.reason()));
    QCOMPARE(readFile(m_home->filePath(QStringLiteral("Applications"))), QByteArray("in the way"));
}

void tst_Store::removePage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("memos");
    QTest::newRow("first of three") << 3 << 0 << "111";
    QTest::newRow("middle of three") << 3 << 1 << "111";
    QTest::newRow("last of three") << 3 << 2 << "111";
    QTest::newRow("first of two, no memos") << 2 << 0 << "00";
    QTest::newRow("middle of five, memos on some") << 5 << 2 << "10101";
    QTest::newRow("deleted page without memo, next with") << 4 << 1 << "0011";
    QTest::newRow("deleted page with memo, next without") << 4 << 1 << "0101";
}

void tst_Store::removePage()
{
    QFETCH(int, count);
    QFETCH(int, deleted);
    QFETCH(QString, memos);
    writePages(count, memos);

    QVERIFY(m_store->removePage(deleted, count).ok());

    QList<Slot> expected;
    for (int n = 0; n < count; ++n) {
        if (n != deleted) {
            expected << Slot { QStringLiteral("p%1").arg(n),
                               memos.at(n) == QLatin1Char('1') ? QStringLiteral("m%1").arg(n)
                                                               : QString() };
        }
    }
    const QList<Slot> found = foundPages(*m_store);
    QCOMPARE(pageLabels(found), pageLabels(expected));
    for (int n = 0; n < found.size(); ++n) {
        QCOMPARE(found.at(n).memo, expected.at(n).memo);
    }
    QVERIFY(!QFileInfo::exists(m_store->pagePath(count - 1)));
    QVERIFY(!QFileInfo::exists(m_store->memoPath(count - 1)));
    // Nothing left over from the moves.
    QCOMPARE(QDir(m_store->pageFolder()).entryList(QDir::Files | QDir::Hidden).size(), count - 1);
}

void tst_Store::removePageStoppedAtEveryStep_data()
{
    removePage_data();
}

void tst_Store::removePageStoppedAtEveryStep()
{
    QFETCH(int, count);
    QFETCH(int, deleted);
    QFETCH(QString, memos);

    // The number of steps of the whole deletion.
    int steps = 0;
    {
        writePages(count, memos);
        m_store->setStepHook([&steps] {
            ++steps;
            return true;
        });
        QVERIFY(m_store->removePage(deleted, count).ok());
    }
    QVERIFY(steps >= 2);

    QStringList before;
    for (int n = 0; n < count; ++n) {
        before << QStringLiteral("p%1").arg(n);
    }
    QStringList after = before;
    after.removeAt(deleted);

    for (int stop = 0; stop <= steps; ++stop) {
        init();
        writePages(count, memos);
        int taken = 0;
        m_store->setStepHook([&taken, stop] { return taken++ < stop; });
        const bool finished = m_store->removePage(deleted, count).ok();
        QCOMPARE(finished, stop == steps);

        // What a fresh start finds.
        const PageStore restarted(m_home->path());
        const QList<Slot> found = foundPages(restarted);
        const QStringList labels = pageLabels(found);
        const QString where = QStringLiteral("stopped before step %1 of %2: %3")
                                  .arg(stop)
                                  .arg(steps)
                                  .arg(labels.join(QLatin1Char(' ')));
        // Every page is there, in order: not yet deleted, deleted, or one of them twice.
        QVERIFY2(labels == before || withoutOneRepeat(labels) == after, qPrintable(where));
        QVERIFY2(labels.size() <= count, qPrintable(where));
        for (const Slot &slot : found) {
            // A memo is only ever the memo of the page beside it.
            const QString own = QString(slot.page).replace(QLatin1Char('p'), QLatin1Char('m'));
            QVERIFY2(slot.memo.isEmpty() || slot.memo == own, qPrintable(where));
        }
        // Each remaining page with a memo still has it under one of its numbers.
        for (int n = 0; n < count; ++n) {
            if (n == deleted || memos.at(n) != QLatin1Char('1')) {
                continue;
            }
            bool kept = false;
            for (const Slot &slot : found) {
                kept = kept
                    || (slot.page == before.at(n) && slot.memo == QStringLiteral("m%1").arg(n));
            }
            QVERIFY2(kept, qPrintable(where + QStringLiteral(": memo of p%1 lost").arg(n)));
        }
    }
}

void tst_Store::homeIsDecodedAsFileNames()
{
    const QByteArray saved = qgetenv("HOME");
    const QByteArray home = QFile::encodeName(m_home->path()) + "/j\xc3\xbcrgen";
    qputenv("HOME", home);
    const QString folder = homeFolder();
    const PageStore store;
    const StoreResult result = store.save(0, labelledPage(QStringLiteral("p")));
    qputenv("HOME", saved);

    QCOMPARE(folder, m_home->path() + QStringLiteral("/j\u00fcrgen"));
    QVERIFY(result.ok());
    // One folder, under the name the system gave it; no second, misspelt one.
    QCOMPARE(::access((home + "/Applications/tavro/0.tavro").constData(), F_OK), 0);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("j\u00fcrgen") });
}

void tst_Store::homeFromUserDatabaseWhenUnset()
{
    const QByteArray saved = qgetenv("HOME");
    qunsetenv("HOME");
    const QString unset = homeFolder();
    qputenv("HOME", QByteArray());
    const QString empty = homeFolder();
    qputenv("HOME", saved);

    const passwd *const user = getpwuid(getuid());
    QVERIFY(user && user->pw_dir);
    QCOMPARE(unset, QFile::decodeName(QByteArray(user->pw_dir)));
    QCOMPARE(empty, unset);
    QVERIFY(!PageStore(unset).pageFolder().startsWith(QLatin1String("/Applications")));
}

void tst_Store::discoveryRemovesLeftovers()
{
    writePages(2, QStringLiteral("11"));
    const QString pages = m_store->pageFolder();
    const QString memos = m_store->memoFolder();
    // A save killed between its write and its rename leaves its temporary file.
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile file(m_store->pagePath(0));
        _exit(file.open() && file.device().write("half a page") == 11 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 0);
    // What renumbering on a file system without hard links leaves, and older saves' names.
    writeFile(pages + QStringLiteral("/1.tavro.moving"), "p1");
    writeFile(pages + QStringLiteral("/0.tavro.Xq3zT9"), "p0");
    writeFile(memos + QStringLiteral("/tavro_1.txt.moving"), "m1");
    writeFile(memos + QStringLiteral("/tavro_0.txt.a1B2c3"), "m0");
    // Names that are not such temporaries, and a folder of a temporary's name, stay.
    const QStringList kept
        = { QStringLiteral("0.tavro.backup"), QStringLiteral("0.tavro.damaged-20261221-043000"),
            QStringLiteral("0.tavro.conflict-20261221-043000"),
            QStringLiteral("notes.tavro.Ab12Cd") };
    for (const QString &name : kept) {
        writeFile(pages + QLatin1Char('/') + name, "other");
    }
    QVERIFY(QDir().mkpath(pages + QStringLiteral("/3.tavro.Zz9Yy8")));
    QVERIFY(QDir(pages).entryList(QDir::Files).size() > 2 + int(kept.size()));

    QCOMPARE(m_store->discoverPageCount(), 2);
    QStringList expected = kept;
    expected << QStringLiteral("0.tavro") << QStringLiteral("1.tavro")
             << QStringLiteral("3.tavro.Zz9Yy8");
    expected.sort();
    QCOMPARE(QDir(pages).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             expected);
    QCOMPARE(QDir(memos).entryList(QDir::Files | QDir::Hidden),
             QStringList({ QStringLiteral("tavro_0.txt"), QStringLiteral("tavro_1.txt") }));
    TavroDocument page;
    QCOMPARE(m_store->load(0, page).status, PageReadResult::Complete);
    QCOMPARE(page.at(0).text(), QStringLiteral("p0"));
}

QTEST_APPLESS_MAIN(tst_Store)
#include "tst_store.moc"
