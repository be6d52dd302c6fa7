/*
 * Checks that AtomicFile::write() and copyFileAtomically() put the complete new content in place
 * or else leave the old file as it was, and that a failure comes back with its reason in words.
 * Each test works in a fresh folder made by init(), and several list that folder at the end so
 * that a leftover temporary file would show. Tests that need a size limit or a mount write in a
 * forked child through inChild(), which hands the outcome back as words for the parent to compare.
 */
#include "atomicfile.h"
#include "durablefile.h"
#include "pagebytes.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

struct stat statOf(const QString &path)
{
    // Stays all zero if stat() fails. Links are followed here, unlike in entryType().
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Runs work in a child process and returns the words it wrote back, so that a test may
// change limits or mounts of its own without touching the test process.
QByteArray inChild(const std::function<QByteArray()> &work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        // Matches none of the words the tests expect, so the calling test fails.
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The child ends at _exit() below and must not return into the test run: it would go on
        // with the remaining tests and remove the parent's temporary folder. Its findings reach
        // the parent as these words.
        const QByteArray words = work();
        (void)::write(pipeEnds[1], words.constData(), size_t(words.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray words;
    char buffer[512];
    ssize_t length = 0;
    // Reading comes before waiting: a child with more words than the pipe holds would block in
    // write() while the parent waited for it. read() reports the end only because the parent has
    // closed its own writing end too. A child that dies early leaves the words empty.
    while ((length = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        words.append(buffer, length);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return words;
}

// The names in folder, the dot entries left out.
QStringList entries(const QString &folder)
{
    // Hidden and System make dot files and named pipes show up as well, so a temporary file with a
    // leading dot is not missed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

} // namespace

class tst_AtomicFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function.
    void init();

    void replacesTheWholeFile();
    void keepsModeOwnerAndGroup();
    void followsALinkToARegularFile();
    void refusesWhatIsNotARegularFile();
    void writerFailureKeepsTheOldFile();
    void fullDiskGivesTheSystemsWords();
    void readOnlyFileSystemGivesTheSystemsWords();
    void copyTellsWhyItFailed();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_AtomicFile::init()
{
    // Assigning destroys the previous test's QTemporaryDir, which removes its folder with whatever
    // that test left there.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_AtomicFile::replacesTheWholeFile()
{
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    // With the old content longer, overwriting in place without truncating would leave a tail that
    // the comparison shows.
    QVERIFY(writeFile(path, "old bytes, longer than the new"));
    QVERIFY(AtomicFile::write(path, QByteArray("new")).ok());
    QCOMPARE(contents(path), QByteArray("new"));
    // Content from a device-taking writer, as the PNG and PDF writers are.
    const StoreResult written = AtomicFile::write(path, [](QIODevice &device, QString &) {
        // Many small writes, 200000 bytes in all, must arrive complete and in order.
        for (int i = 0; i < 100000; ++i) {
            device.write("ab", 2);
        }
        return true;
    });
    QVERIFY(written.ok());
    // replace() goes on after each replacement, so "aaaa" becomes "abab": the same 200000 bytes as
    // written above.
    QCOMPARE(contents(path), QByteArray(100000 * 2, 'a').replace("aa", "ab"));
    QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("0.tavro") });
}

void tst_AtomicFile::keepsModeOwnerAndGroup()
{
    // A page of another user, written by root (sudo keeping HOME): its owner must still be
    // able to open it afterwards.
    if (::geteuid() != 0) {
        QSKIP("only root may give a file to another user");
    }
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(writeFile(path, "old"));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    // Under a usual umask of 022 a newly created file would get 0644, so a mode that was not
    // carried over shows.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QVERIFY(AtomicFile::write(path, QByteArray("new")).ok());
    const struct stat info = statOf(path);
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
    // The mask drops the file type bits, which st_mode holds as well.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(contents(path), QByteArray("new"));
}

void tst_AtomicFile::followsALinkToARegularFile()
{
    const QString target = m_dir->filePath(QStringLiteral("target"));
    const QString link = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(writeFile(target, "old"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(AtomicFile::write(link, QByteArray("new")).ok());
    // entryType() looks at the link itself: a rename onto the link's own path would have made it a
    // regular file and left the target old.
    QCOMPARE(entryType(link), mode_t(S_IFLNK));
    QCOMPARE(contents(target), QByteArray("new"));
}

void tst_AtomicFile::refusesWhatIsNotARegularFile()
{
    const QString fifo = m_dir->filePath(QStringLiteral("0.tavro"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a named pipe for writing normally waits for a reader, and there is none: a write
    // that opened it before looking at its type would hang here.
    const StoreResult result = AtomicFile::write(fifo, QByteArray("new"));
    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), QStringLiteral("the file is a named pipe, not a regular file"));
    QCOMPARE(entryType(fifo), mode_t(S_IFIFO));
    // Not even a temporary file was made beside it.
    QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("0.tavro") });
}

void tst_AtomicFile::writerFailureKeepsTheOldFile()
{
    const QString path = m_dir->filePath(QStringLiteral("0.png"));
    QVERIFY(writeFile(path, "old"));
    const StoreResult result = AtomicFile::write(path, [](QIODevice &device, QString &problem) {
        // Some bytes are already out when the writer gives up, so the old content below shows that
        // they never reached the file.
        device.write("half");
        problem = QStringLiteral("no PDF painter");
        return false;
    });
    // The text the writer put into problem comes back unchanged as the reason.
    QCOMPARE(result.reason(), QStringLiteral("no PDF painter"));
    QCOMPARE(contents(path), QByteArray("old"));
    QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("0.png") });
}

void tst_AtomicFile::fullDiskGivesTheSystemsWords()
{
    // A file-size limit fails the write as a full disk does, part of the bytes already out.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(writeFile(path, "old"));
    const QByteArray words = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the whole process, and an unprivileged one cannot raise a lowered
        // hard limit again, hence the child. With SIGXFSZ ignored the write gets EFBIG instead of
        // the process being killed. Pipes are not limited, so the words still get out.
        const struct rlimit limit = { 1000, 1000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const StoreResult result = AtomicFile::write(path, QByteArray(1024 * 1024, 'x'));
        return result.ok() ? QByteArray("written") : result.reason().toUtf8();
    });
    // The system's text for EFBIG; "written" would mean that the megabyte went through.
    QCOMPARE(words, QByteArray("File too large"));
    QCOMPARE(contents(path), QByteArray("old"));
    QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("0.tavro") });
}

void tst_AtomicFile::readOnlyFileSystemGivesTheSystemsWords()
{
    // A folder of its own, mounted read-only in a mount namespace of the child alone.
    const QString folder = m_dir->filePath(QStringLiteral("mount"));
    QVERIFY(QDir().mkpath(folder));
    // The return type is spelled out because the lambda returns both literals and QByteArrays.
    const QByteArray words = inChild([&]() -> QByteArray {
        const QByteArray name = QFile::encodeName(folder);
        // The order matters: first a namespace of its own, then private propagation for all mounts
        // in it, so that the tmpfs mounted last does not spread to the parent's. Without the
        // privilege for this the test is skipped.
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tavro-test", name.constData(), "tmpfs", 0, nullptr) != 0) {
            return "skip: no mount namespace";
        }
        const QString path = folder + QStringLiteral("/0.tavro");
        // The old file has to be written while the mount still takes writes.
        if (!writeFile(path, "old")
            || ::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return "skip: no read-only remount";
        }
        const StoreResult result = AtomicFile::write(path, QByteArray("new"));
        // The content is checked here because the parent does not see this mount: in its namespace
        // the folder is empty.
        if (result.ok() || contents(path) != "old") {
            return "written";
        }
        return result.reason().toUtf8();
    });
    if (words.startsWith("skip: ")) {
        // QSKIP has to run in the test function of the parent, so the child sends its reason after
        // "skip: ", whose 6 characters are passed over.
        QSKIP(words.constData() + 6);
    }
    QCOMPARE(words, QByteArray("Read-only file system"));
}

void tst_AtomicFile::copyTellsWhyItFailed()
{
    // The copy made where a file system has no hard links goes through the same write, and
    // says why it failed rather than "Writing canceled by application".
    const QString from = m_dir->filePath(QStringLiteral("1.tavro"));
    const QString to = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(writeFile(from, QByteArray(1024 * 1024, 'p')));
    QVERIFY(writeFile(to, "old"));
    const QByteArray words = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Reading is not limited, so the 1 MiB source can still be read; the copy fails once it
        // would grow past 4096 bytes.
        const struct rlimit limit = { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const StoreResult result = copyFileAtomically(from, to);
        return result.ok() ? QByteArray("copied") : result.reason().toUtf8();
    });
    QCOMPARE(words, QByteArray("File too large"));
    QCOMPARE(contents(to), QByteArray("old"));

    const QString fifo = m_dir->filePath(QStringLiteral("2.tavro"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(copyFileAtomically(from, fifo).reason(),
             QStringLiteral("the file is a named pipe, not a regular file"));

    // The same copy succeeds in the parent, where no limit was set, so the failure above came from
    // the limit.
    QVERIFY(copyFileAtomically(from, to).ok());
    QCOMPARE(contents(to), contents(from));
}

// Makes a QCoreApplication only, so the tests run without a display. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
