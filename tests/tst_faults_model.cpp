// Faults around saving a page: a disk that fills up part-way through a save, and a process
// killed while it saves. Each runs the save in a child process, so that the limit or the
// kill hits a real write, and checks from the parent what is left on disk.

#include "pagefile.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The glyph at index i of the growing test page: a zigzag of eight points whose place and
// size depend on i, so that a record from one version can never pass for another's.
TavroChar versionGlyph(int i)
{
    QPolygon points;
    for (int j = 0; j < 8; ++j) {
        points << QPoint(i % 97 + j * 3, j % 2 * (10 + i % 13));
    }
    return strokeGlyph(40 + i % 9, points);
}

// The page after n glyphs were written: glyphs 0 .. n - 1 and the end marker.
TavroDocument versionPage(int n)
{
    TavroDocument page;
    for (int i = 0; i < n; ++i) {
        page.insertAt(page.count() - 1, versionGlyph(i));
    }
    return page;
}

bool sameCharacter(const TavroChar &a, const TavroChar &b)
{
    return a.kind() == b.kind() && a.referenceHeight() == b.referenceHeight()
        && a.points() == b.points() && a.connections() == b.connections() && a.text() == b.text()
        && a.text().isNull() == b.text().isNull();
}

bool sameDocument(const TavroDocument &a, const TavroDocument &b)
{
    if (a.count() != b.count()) {
        return false;
    }
    for (int i = 0; i < a.count(); ++i) {
        if (!sameCharacter(a.at(i), b.at(i))) {
            return false;
        }
    }
    return true;
}

// The number of glyphs of the version the document holds, or -1 when it is no version of
// the growing page at all (a mix, a cut, a lost end marker).
int versionOf(const TavroDocument &page)
{
    const int glyphs = page.count() - 1;
    if (glyphs < 0 || !page.at(glyphs).isEndMarker()) {
        return -1;
    }
    for (int i = 0; i < glyphs; ++i) {
        if (!sameCharacter(page.at(i), versionGlyph(i))) {
            return -1;
        }
    }
    return glyphs;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder but the page file: what a save left lying around.
QStringList strays(const QString &folder, const QString &pageName)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.removeAll(pageName);
    return names;
}

// One byte each way between the test and its child, for the steps of a save.
class Channel
{
public:
    Channel()
    {
        if (pipe(m_fds) != 0) {
            qFatal("pipe() failed");
        }
    }
    ~Channel()
    {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    bool send(char c) const { return write(m_fds[1], &c, 1) == 1; }
    char receive() const
    {
        char c = 0;
        return read(m_fds[0], &c, 1) == 1 ? c : '\0';
    }

private:
    int m_fds[2] = { -1, -1 };
};

} // namespace

class tst_FaultsModel : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fullDiskKeepsThePreviousVersion_data();
    void fullDiskKeepsThePreviousVersion();
    void killDuringSaveLeavesAWholeVersion();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FaultsModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FaultsModel::fullDiskKeepsThePreviousVersion_data()
{
    // The file-size limit in bytes; -1 is one byte less than the new version needs, and
    // the largest int exactly what it needs.
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("fits");

    QTest::newRow("no room at all") << 0 << false;
    QTest::newRow("room for part of the header") << 7 << false;
    QTest::newRow("room for the header only") << 15 << false;
    QTest::newRow("room ends inside a record") << 300 << false;
    QTest::newRow("one byte short") << -1 << false;
    QTest::newRow("exactly enough") << 0x7fffffff << true;
}

void tst_FaultsModel::fullDiskKeepsThePreviousVersion()
{
    QFETCH(int, room);
    QFETCH(bool, fits);

    // The page on disk has 5 glyphs; the new version in memory has 40.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(savePageFile(versionPage(5), path));
    const QByteArray before = contents(path);
    const TavroDocument next = versionPage(40);
    const QString reference = m_dir->filePath(QStringLiteral("reference"));
    QVERIFY(savePageFile(next, reference));
    const QByteArray after = contents(reference);
    QVERIFY(QFile::remove(reference));
    const rlim_t limit = room == 0x7fffffff ? rlim_t(after.size())
        : room < 0                          ? rlim_t(after.size() + room)
                                            : rlim_t(room);

    Channel fromChild;
    Channel toChild;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The limit binds only the save below; lifting it again is the disk freeing up.
        signal(SIGXFSZ, SIG_IGN);
        rlimit full = { limit, RLIM_INFINITY };
        setrlimit(RLIMIT_FSIZE, &full);
        TavroDocument page = versionPage(40);
        const bool saved = savePageFile(page, path);
        fromChild.send(saved ? 'S' : 'F');
        if (saved) {
            _exit(0);
        }
        fromChild.send(sameDocument(page, versionPage(40)) ? 'I' : 'X');
        if (toChild.receive() != 'G') {
            _exit(5);
        }
        rlimit freed = { RLIM_INFINITY, RLIM_INFINITY };
        setrlimit(RLIMIT_FSIZE, &freed);
        _exit(savePageFile(page, path) ? 0 : 4);
    }

    const char result = fromChild.receive();
    if (fits) {
        QCOMPARE(result, 'S');
    } else {
        QCOMPARE(result, 'F');
        QCOMPARE(fromChild.receive(), 'I');
        // The failed save left the earlier version, byte for byte, and nothing beside it.
        QCOMPARE(contents(path).toHex(), before.toHex());
        QCOMPARE(strays(m_dir->path(), QStringLiteral("0.tavro")), QStringList());
        TavroDocument loaded;
        QVERIFY(loadPageFile(loaded, path));
        QVERIFY(sameDocument(loaded, versionPage(5)));
        QVERIFY(toChild.send('G'));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    // The first save with room writes the version the child still held.
    QCOMPARE(contents(path).toHex(), after.toHex());
    QCOMPARE(strays(m_dir->path(), QStringLiteral("0.tavro")), QStringList());
}

void tst_FaultsModel::killDuringSaveLeavesAWholeVersion()
{
    // A child grows the page by one glyph and saves it, again and again, until it is killed
    // at a random moment. Whatever the moment, the page file must load as one whole version,
    // never older than the one found before.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    const QString timing = m_dir->filePath(QStringLiteral("timing"));
    QVERIFY(savePageFile(versionPage(0), path));

    QRandomGenerator random(8);
    const int kills = 300;
    int version = 0;
    int killedInsideSave = 0;
    int leftBehind = 0;
    for (int round = 0; round < kills; ++round) {
        // Kill within a few saves' time: often inside a save, sometimes after one or more.
        TavroDocument page = versionPage(version);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(savePageFile(page, timing));
        const qint64 saveMicroseconds = qMax<qint64>(clock.nsecsElapsed() / 1000, 50);
        QVERIFY(QFile::remove(timing));

        // The child marks the start and end of each save in a pipe; the last mark before
        // the kill tells where it struck.
        int marks[2];
        QVERIFY(pipe(marks) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(marks[0]);
            TavroDocument growing;
            if (!loadPageFile(growing, path)) {
                _exit(2);
            }
            for (;;) {
                growing.insertAt(growing.count() - 1, versionGlyph(growing.count() - 1));
                if (write(marks[1], "B", 1) != 1 || !savePageFile(growing, path)
                    || write(marks[1], "D", 1) != 1) {
                    _exit(3);
                }
            }
        }
        close(marks[1]);
        usleep(useconds_t(random.bounded(qint64(4 * saveMicroseconds + 300))));
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        char last = 0;
        char buffer[512];
        for (ssize_t n; (n = read(marks[0], buffer, sizeof buffer)) > 0;) {
            last = buffer[n - 1];
        }
        close(marks[0]);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 qPrintable(QStringLiteral("the child ended by itself in round %1").arg(round)));
        if (last == 'B') {
            ++killedInsideSave;
        }

        TavroDocument loaded;
        QVERIFY(loadPageFile(loaded, path));
        const int found = versionOf(loaded);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("round %1 left a mixed page").arg(round)));
        QVERIFY2(found >= version,
                 qPrintable(QStringLiteral("round %1 went back from version %2 to %3")
                                .arg(round)
                                .arg(version)
                                .arg(found)));
        version = found;

        // A kill at the very end of a save can leave its finished copy under a temporary
        // name beside the page; it does no harm, and is cleared here so the next round
        // starts clean.
        for (const QString &name : strays(m_dir->path(), QStringLiteral("0.tavro"))) {
            ++leftBehind;
            QFile::remove(m_dir->filePath(name));
        }
    }
    qInfo("%d kills, %d inside a save, %d temporary files left; the page grew to %d glyphs", kills,
          killedInsideSave, leftBehind, version);
    // Both kinds of moment occurred: the test really hit saves and really let some finish.
    QVERIFY(killedInsideSave > 0);
    QVERIFY(version > 0);
}

QTEST_APPLESS_MAIN(tst_FaultsModel)
#include "tst_faults_model.moc"
