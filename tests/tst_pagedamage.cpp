// Page files that are damaged, cannot be read, or are not files at all: how far a load gets
// and what it says about it, and which targets an atomic save refuses to replace. Every row
// checks that the file on disk is left exactly as it was.

#include "pagebytes.h"
#include "pagefile.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A glyph record of two points: 17 + 16 + 1 bytes, its point count at offset 7.
QByteArray glyphRecord(int x)
{
    return QByteArray::fromHex("4848000000645000000002") + be32(quint32(x)) + be32(20)
        + be32(quint32(x + 20)) + be32(40) + QByteArray::fromHex("43000000020245");
}

// Three glyphs and the end marker.
QByteArray threeGlyphPage()
{
    return pageHeader + glyphRecord(10) + glyphRecord(30) + glyphRecord(50) + endMarkerRecord;
}

// What a row puts at the page's path before the load or the save.
enum class Entry {
    Nothing,
    Bytes, // a regular file holding the row's bytes
    Folder,
    Fifo,
    LinkToBytes, // a link to a regular file holding the row's bytes
    LinkToDevice, // a link to a character device made with mknod (root only)
    DanglingLink,
    Unreadable, // a regular file that the user may not read
};

// Makes the entry at path; false with a reason in skip when this run cannot make it.
bool makeEntry(Entry entry, const QString &path, const QByteArray &bytes, QString &skip)
{
    const QByteArray name = QFile::encodeName(path);
    const QString target = path + QLatin1String(".target");
    switch (entry) {
    case Entry::Nothing:
        return true;
    case Entry::Bytes:
        return writeFile(path, bytes);
    case Entry::Folder:
        return QDir().mkdir(path);
    case Entry::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Entry::LinkToBytes:
        return writeFile(target, bytes) && QFile::link(target, path);
    case Entry::LinkToDevice:
        if (geteuid() != 0) {
            skip = QStringLiteral("only root can make a device node");
            return false;
        }
        // The numbers of the null device: harmless whatever is done to it.
        return ::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
            && QFile::link(target, path);
    case Entry::DanglingLink:
        return QFile::link(target, path);
    case Entry::Unreadable:
        return writeFile(path, bytes) && ::chmod(name.constData(), 0200) == 0;
    }
    return false;
}

// Loads path into a document that holds one glyph, as the user who may not read Unreadable
// entries: as root, in a child that takes the identity of nobody. Gives the load's result,
// the read result's status and offset, and the document's character count.
struct LoadOutcome
{
    bool loaded = false;
    PageReadResult result;
    int count = 0;
};

LoadOutcome loadPage(const QString &path)
{
    TavroDocument document;
    TavroChar glyph(50);
    glyph.setStroke(QPolygon({ QPoint(1, 2) }), QBitArray(1));
    document.insertAt(0, glyph);
    LoadOutcome outcome;
    outcome.loaded = loadPageFile(document, path, &outcome.result);
    outcome.count = document.count();
    return outcome;
}

LoadOutcome loadPageAsNobody(const QString &path)
{
    if (geteuid() != 0) {
        return loadPage(path);
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const LoadOutcome outcome = loadPage(path);
        const qint64 fields[4]
            = { outcome.loaded, outcome.result.status, outcome.result.damageOffset, outcome.count };
        _exit(write(fds[1], fields, sizeof fields) == sizeof fields ? 0 : 3);
    }
    close(fds[1]);
    qint64 fields[4] = { 0, -1, -1, -1 };
    const bool read = ::read(fds[0], fields, sizeof fields) == sizeof fields;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    LoadOutcome outcome;
    if (read) {
        outcome.loaded = fields[0] != 0;
        outcome.result.status = PageReadResult::Status(fields[1]);
        outcome.result.damageOffset = fields[2];
        outcome.count = int(fields[3]);
        // The reason stays in the child; a non-empty one is all this row asks for.
        outcome.result.reason = QStringLiteral("(told in the child)");
    }
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(PageReadResult::Status)

class tst_PageDamage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void loadTellsHowTheReadWent_data();
    void loadTellsHowTheReadWent();
    void saveReplacesOnlyRegularFiles_data();
    void saveReplacesOnlyRegularFiles();
    void saveFailureCarriesTheSystemsWords();
    void zerosAfterTheGlyphsEndThePage();
    void fileWithoutASizeIsReadToItsEnd();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PageDamage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The child that reads as nobody must be able to reach the files.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
}

void tst_PageDamage::loadTellsHowTheReadWent_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<PageReadResult::Status>("status");
    // Where the damage lies; -1 where there is none.
    QTest::addColumn<qint64>("offset");
    // Characters in the document afterwards; the document held 2 before.
    QTest::addColumn<int>("count");

    const QByteArray page = threeGlyphPage();
    const qint64 glyphSize = glyphRecord(0).size();

    QTest::newRow("whole page") << Entry::Bytes << page << true << PageReadResult::Complete
                                << qint64(-1) << 4;
    QTest::newRow("header only") << Entry::Bytes << pageHeader << true << PageReadResult::Complete
                                 << qint64(-1) << 0;
    QTest::newRow("no file") << Entry::Nothing << QByteArray() << false << PageReadResult::Missing
                             << qint64(-1) << 2;
    QTest::newRow("empty file") << Entry::Bytes << QByteArray() << false << PageReadResult::Damaged
                                << qint64(0) << 1;
    QByteArray magic = page;
    magic[5] = 't';
    QTest::newRow("damaged magic")
        << Entry::Bytes << magic << false << PageReadResult::Damaged << qint64(0) << 1;
    QByteArray version = page;
    version[14] = 1;
    QTest::newRow("version byte 1")
        << Entry::Bytes << version << false << PageReadResult::Damaged << qint64(14) << 1;
    QTest::newRow("header cut short") << Entry::Bytes << pageHeader.left(12) << false
                                      << PageReadResult::Damaged << qint64(12) << 1;
    // The second glyph's point count grows past the end: the first glyph and what was read
    // of the second remain.
    QByteArray count = page;
    const qint64 countOffset = pageHeader.size() + glyphSize + 7;
    count.replace(countOffset, 4, be32(0x7fffffff));
    QTest::newRow("damaged count mid-page")
        << Entry::Bytes << count << true << PageReadResult::Damaged << countOffset << 2;
    QTest::newRow("cut inside the last record")
        << Entry::Bytes << page.left(page.size() - 3) << true << PageReadResult::Damaged
        << qint64(page.size() - 3) << 4;
    // The page ends at the stray byte: the end marker behind it is not read.
    QTest::newRow("stray byte ends the page")
        << Entry::Bytes << pageHeader + glyphRecord(0) + QByteArray(1, '\0') + endMarkerRecord
        << true << PageReadResult::Damaged << qint64(pageHeader.size() + glyphSize) << 1;
    QTest::newRow("text of an odd byte count")
        << Entry::Bytes << pageHeader + QByteArray::fromHex("53540000000300410045") << true
        << PageReadResult::Damaged << qint64(pageHeader.size() + 2) << 1;
    QTest::newRow("link to a whole page")
        << Entry::LinkToBytes << page << true << PageReadResult::Complete << qint64(-1) << 4;
    QTest::newRow("folder") << Entry::Folder << QByteArray() << false << PageReadResult::Unreadable
                            << qint64(-1) << 2;
    QTest::newRow("named pipe") << Entry::Fifo << QByteArray() << false
                                << PageReadResult::Unreadable << qint64(-1) << 2;
    QTest::newRow("link to a device") << Entry::LinkToDevice << QByteArray() << false
                                      << PageReadResult::Unreadable << qint64(-1) << 2;
    QTest::newRow("link to nothing") << Entry::DanglingLink << QByteArray() << false
                                     << PageReadResult::Unreadable << qint64(-1) << 2;
    QTest::newRow("no permission")
        << Entry::Unreadable << page << false << PageReadResult::Unreadable << qint64(-1) << 2;
}

void tst_PageDamage::loadTellsHowTheReadWent()
{
    QFETCH(Entry, entry);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(PageReadResult::Status, status);
    QFETCH(qint64, offset);
    QFETCH(int, count);

    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QString skip;
    if (!makeEntry(entry, path, bytes, skip)) {
        QVERIFY2(!skip.isEmpty(), "the row's file could not be made");
        QSKIP(qPrintable(skip));
    }
    const mode_t type = entryType(path);

    // A named pipe must not block the load: with no writer, an open for reading would.
    const LoadOutcome outcome
        = entry == Entry::Unreadable ? loadPageAsNobody(path) : loadPage(path);
    QCOMPARE(outcome.loaded, loaded);
    QCOMPARE(outcome.result.status, status);
    QCOMPARE(outcome.result.damageOffset, offset);
    QCOMPARE(outcome.count, count);
    QCOMPARE(outcome.result.reason.isEmpty(), outcome.result.mayReplace());

    QCOMPARE(entryType(path), type);
    if (entry == Entry::Unreadable) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    }
    if (entry == Entry::Bytes || entry == Entry::Unreadable) {
        QCOMPARE(contents(path).toHex(), bytes.toHex());
    }
}

void tst_PageDamage::saveReplacesOnlyRegularFiles_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("saved");

    QTest::newRow("no file") << Entry::Nothing << true;
    QTest::newRow("regular file") << Entry::Bytes << true;
    // The link stays and its target gets the new page.
    QTest::newRow("link to a regular file") << Entry::LinkToBytes << true;
    QTest::newRow("folder") << Entry::Folder << false;
    QTest::newRow("named pipe") << Entry::Fifo << false;
    QTest::newRow("link to a device") << Entry::LinkToDevice << false;
    // Its target could be on a drive that is not there; nothing is made in its place.
    QTest::newRow("link to nothing") << Entry::DanglingLink << false;
}

void tst_PageDamage::saveReplacesOnlyRegularFiles()
{
    QFETCH(Entry, entry);
    QFETCH(bool, saved);

    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    const QString target = path + QLatin1String(".target");
    const QByteArray old = threeGlyphPage();
    QString skip;
    if (!makeEntry(entry, path, old, skip)) {
        QVERIFY2(!skip.isEmpty(), "the row's file could not be made");
        QSKIP(qPrintable(skip));
    }
    const mode_t type = entryType(path);
    const mode_t targetType = entryType(target);
    const QStringList before
        = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    TavroDocument page;
    QString error;
    QCOMPARE(savePageFile(page, path, &error), saved);
    QCOMPARE(error.isEmpty(), saved);

    const QByteArray written = pageHeader + endMarkerRecord;
    if (saved) {
        QCOMPARE(contents(path).toHex(), written.toHex());
        QCOMPARE(entryType(path), entry == Entry::LinkToBytes ? mode_t(S_IFLNK) : mode_t(S_IFREG));
    } else {
        // Nothing replaced, nothing made beside it, and the error names what stands there.
        QCOMPARE(entryType(path), type);
        QCOMPARE(entryType(target), targetType);
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            before);
        QVERIFY2(error.startsWith(QLatin1String("the file is")), qPrintable(error));
    }
}

void tst_PageDamage::saveFailureCarriesTheSystemsWords()
{
    // A save that runs into a file-size limit, in a child so that the limit binds only it.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    int fds[2];
    QVERIFY(pipe(fds) == 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = { 10, RLIM_INFINITY };
        setrlimit(RLIMIT_FSIZE, &limit);
        TavroDocument page;
        QString error;
        const QByteArray words
            = savePageFile(page, path, &error) ? QByteArray("saved") : error.toUtf8();
        _exit(write(fds[1], words.constData(), size_t(words.size())) == words.size() ? 0 : 3);
    }
    close(fds[1]);
    QByteArray words;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        words.append(buffer, n);
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    QCOMPARE(QString::fromUtf8(words), QString::fromLocal8Bit(strerror(EFBIG)));
    QVERIFY(!QFileInfo::exists(path));
}

void tst_PageDamage::zerosAfterTheGlyphsEndThePage()
{
    // What a crash of a file system can leave: good glyphs, then megabytes of zeros. The
    // zeros are no characters (one per byte cost gigabytes): the page ends at the first.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QByteArray glyphs;
    for (int i = 0; i < 10; ++i) {
        glyphs += glyphRecord(10 * i);
    }
    const QByteArray bytes = pageHeader + glyphs + QByteArray(10 * 1024 * 1024, '\0');
    QVERIFY(writeFile(path, bytes));

    TavroDocument document;
    const PageReadResult result = PageStore::loadFile(path, document);
    QCOMPARE(result.status, PageReadResult::Damaged);
    QCOMPARE(result.damageOffset, pageHeader.size() + glyphs.size());
    QCOMPARE(result.reason, QStringLiteral("holds a byte (0x00) that starts no record"));
    // The ten glyphs and the end marker, and nothing for the zeros.
    QCOMPARE(document.count(), 11);
    QCOMPARE(document.at(9).points().first(), QPoint(90, 20));
    QVERIFY(document.at(10).isEndMarker());
    QCOMPARE(contents(path), bytes);
}

void tst_PageDamage::fileWithoutASizeIsReadToItsEnd()
{
    // Files under /proc tell the size 0 and still hold bytes: they are no page files, and
    // not empty ones.
    TavroDocument document;
    PageReadResult result;
    QVERIFY(!loadPageFile(document, QStringLiteral("/proc/self/status"), &result));
    QCOMPARE(result.status, PageReadResult::Damaged);
    QCOMPARE(result.reason, QStringLiteral("does not start as a page file does"));
    QCOMPARE(document.count(), 1);
}

QTEST_APPLESS_MAIN(tst_PageDamage)
#include "tst_pagedamage.moc"
