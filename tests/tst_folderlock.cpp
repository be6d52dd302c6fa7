// The folder lock on real files: what stands at the lock's name when the program starts,
// a second real program holding it, a full disk, a page folder that cannot be made yet;
// and a home folder whose name is not UTF-8.

#include "pagefolderlock.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "tavropaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ownLockLine()
{
    return QByteArray::number(qint64(::getpid())) + '\n';
}

// Waits until the lock file names the process pid, as a program that has taken it.
bool waitForHolder(const QString &lockFile, qint64 pid)
{
    const QByteArray line = QByteArray::number(pid) + '\n';
    for (int i = 0; i < 200; ++i) {
        if (contents(lockFile).startsWith(line)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Waits until some process holds an flock() on the file.
bool waitForFlock(const QString &path)
{
    for (int i = 0; i < 200; ++i) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (held) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Removes a tree by the bytes of its names, which Qt cannot spell when they are not UTF-8.
void removeTree(const QByteArray &root)
{
    ::nftw(
        root.constData(),
        [](const char *name, const struct stat *, int, FTW *) { return ::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace

class tst_FolderLock : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void lockHeldByAnotherProgramIsRefused_data();
    void lockHeldByAnotherProgramIsRefused();
    void fullDiskSaysWhyAndCanBeRetried();
    void lockIsTakenOnceTheFolderCanBeMade();
    void releaseRemovesTheLockAndMovingItIsNoticed();

    void homeThatIsNotUtf8KeepsItsBytes();
    void homeOverrideReplacesHome();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_lockFile;
};

void tst_FolderLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("Applications/tavro"));
    QVERIFY(QDir().mkpath(m_folder));
    m_lockFile = m_folder + QStringLiteral("/tavro.lock");
}

void tst_FolderLock::staleLockIsTakenOver_data()
{
    // What a power cut, a crash, another machine or a user leaves at the lock's name.
    QTest::addColumn<QString>("left");

    QTest::newRow("empty, two days old") << QStringLiteral("empty");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("another host") << QStringLiteral("host");
    QTest::newRow("this very process, not holding it") << QStringLiteral("self");
    QTest::newRow("empty folder") << QStringLiteral("folder");
    QTest::newRow("folder with a file") << QStringLiteral("full folder");
    QTest::newRow("link to a file") << QStringLiteral("link");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
    QTest::newRow("hard link to a file") << QStringLiteral("hard link");
}

void tst_FolderLock::staleLockIsTakenOver()
{
    QFETCH(QString, left);
    const QString target = m_dir->filePath(QStringLiteral("precious"));
    const QByteArray precious("not a lock\n");
    if (left == QLatin1String("empty")) {
        QVERIFY(writeFile(m_lockFile, QByteArray()));
        const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
        const utimbuf times = { twoDaysAgo, twoDaysAgo };
        QCOMPARE(::utime(QFile::encodeName(m_lockFile).constData(), &times), 0);
    } else if (left == QLatin1String("garbage")) {
        QVERIFY(writeFile(m_lockFile, QByteArray("\x00\xff\x13garbage\n\n\n\x7f", 14)));
    } else if (left == QLatin1String("host")) {
        QVERIFY(writeFile(m_lockFile, QByteArray("4242\ntavro\nsomewhere-else\n")));
    } else if (left == QLatin1String("self")) {
        QVERIFY(writeFile(m_lockFile, ownLockLine() + "tavro\n"));
    } else if (left == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(m_lockFile));
    } else if (left == QLatin1String("full folder")) {
        QVERIFY(QDir().mkdir(m_lockFile));
        QVERIFY(writeFile(m_lockFile + QStringLiteral("/kept"), precious));
    } else if (left == QLatin1String("link")) {
        QVERIFY(writeFile(target, precious));
        QVERIFY(QFile::link(target, m_lockFile));
    } else if (left == QLatin1String("hard link")) {
        QVERIFY(writeFile(target, precious));
        QCOMPARE(::link(QFile::encodeName(target).constData(),
                        QFile::encodeName(m_lockFile).constData()),
                 0);
    } else {
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nothing")), m_lockFile));
    }

    PageFolderLock lock(m_folder);
    const PageFolderLock::Attempt attempt = lock.tryAcquire();
    QVERIFY2(attempt.taken(), qPrintable(attempt.reason));
    QVERIFY(attempt.reason.isEmpty());
    QVERIFY(lock.isIntact());
    // A regular file naming this process, on disk.
    const QFileInfo info(m_lockFile);
    QVERIFY(info.isFile() && !info.isSymLink());
    QVERIFY(contents(m_lockFile).startsWith(ownLockLine()));
    // Nothing but the lock itself was changed or lost.
    if (left == QLatin1String("link") || left == QLatin1String("hard link")) {
        QCOMPARE(contents(target), precious);
    }
    if (left == QLatin1String("full folder")) {
        const QStringList aside = QDir(m_folder).entryList({ QStringLiteral("tavro.lock.*") },
                                                           QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contents(m_folder + QLatin1Char('/') + aside.first() + QStringLiteral("/kept")),
                 precious);
    }
    // Taken again by the holder it stays taken; a second holder in this process is refused.
    QVERIFY(lock.tryAcquire().taken());
    PageFolderLock second(m_folder);
    QCOMPARE(second.take(), PageFolderLock::HeldElsewhere);
}

void tst_FolderLock::lockHeldByAnotherProgramIsRefused_data()
{
    QTest::addColumn<bool>("realTavro");

    // The real program on the offscreen platform, and flock(1), which writes nothing into
    // the lock it holds.
    QTest::newRow("tavro") << true;
    QTest::newRow("a lock that names nobody") << false;
}

void tst_FolderLock::lockHeldByAnotherProgramIsRefused()
{
    QFETCH(bool, realTavro);
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    holder.setProcessEnvironment(environment);
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!realTavro) {
        QVERIFY(writeFile(m_lockFile, QByteArray()));
    }
    if (realTavro) {
        holder.start(QStringLiteral(TAVRO_PATH), QStringList());
    } else {
        holder.start(QStringLiteral("flock"),
                     { QStringLiteral("--no-fork"), m_lockFile, QStringLiteral("sleep"),
                       QStringLiteral("60") });
    }
    QVERIFY(holder.waitForStarted(10000));
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    if (realTavro) {
        QVERIFY2(waitForHolder(m_lockFile, holder.processId()), "tavro never took the lock");
    } else {
        // flock(1) takes the lock before it runs the command; sleep then has its pid.
        QVERIFY2(waitForFlock(m_lockFile), "flock never took the lock");
    }

    PageFolderLock lock(m_folder);
    const PageFolderLock::Attempt refused = lock.tryAcquire();
    QCOMPARE(refused.outcome, PageFolderLock::HeldElsewhere);
    QVERIFY2(refused.reason.contains(m_lockFile), qPrintable(refused.reason));
    if (realTavro) {
        QVERIFY2(refused.holder.startsWith(
                     QStringLiteral("process %1 (tavro) on host ").arg(holder.processId())),
                 qPrintable(refused.holder));
        QVERIFY(refused.reason.contains(refused.holder));
    } else {
        QVERIFY(refused.holder.isEmpty());
        QVERIFY2(refused.reason.contains(QStringLiteral("another running program")),
                 qPrintable(refused.reason));
    }
    QVERIFY(!lock.isHeld());

    // Once the holder is gone (killed: it cleans nothing up), the lock is stale.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    const PageFolderLock::Attempt taken = lock.tryAcquire();
    QVERIFY2(taken.taken(), qPrintable(taken.reason));
}

void tst_FolderLock::fullDiskSaysWhyAndCanBeRetried()
{
    // A file-size limit of nothing makes every write fail, as a full disk does.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = { 0, RLIM_INFINITY };
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
    PageFolderLock lock(m_folder);
    const PageFolderLock::Attempt attempt = lock.tryAcquire();
    rlimit freed = { RLIM_INFINITY, RLIM_INFINITY };
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &freed), 0);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(attempt.outcome, PageFolderLock::Unavailable);
    QVERIFY2(attempt.reason.contains(m_lockFile), qPrintable(attempt.reason));
    QVERIFY2(attempt.reason.contains(QStringLiteral("File too large")), qPrintable(attempt.reason));
    QVERIFY(!lock.isHeld());
    // The empty file it leaves holds nobody off.
    QCOMPARE(PageFolderLock(m_folder).take(), PageFolderLock::Taken);

    // Space is back.
    const PageFolderLock::Attempt retried = lock.tryAcquire();
    QVERIFY2(retried.taken(), qPrintable(retried.reason));
    QVERIFY(contents(m_lockFile).startsWith(ownLockLine()));
}

void tst_FolderLock::lockIsTakenOnceTheFolderCanBeMade()
{
    // A file where the folder of the page folder should be: nothing can be made there.
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    const QString blocker = home + QStringLiteral("/Applications");
    QVERIFY(writeFile(blocker, "in the way"));
    PageFolderLock lock(pageFolderIn(home));
    const PageFolderLock::Attempt blocked = lock.tryAcquire();
    QCOMPARE(blocked.outcome, PageFolderLock::Unavailable);
    QVERIFY2(blocked.reason.contains(lock.fileName()), qPrintable(blocked.reason));

    QVERIFY(QFile::remove(blocker));
    QVERIFY(lock.tryAcquire().taken());
    QVERIFY(QFileInfo(pageFolderIn(home)).isDir());
    PageFolderLock second(pageFolderIn(home));
    QCOMPARE(second.take(), PageFolderLock::HeldElsewhere);
}

void tst_FolderLock::releaseRemovesTheLockAndMovingItIsNoticed()
{
    {
        PageFolderLock lock(m_folder);
        QVERIFY(lock.tryAcquire().taken());
    }
    QVERIFY(!QFileInfo::exists(m_lockFile));

    PageFolderLock lock(m_folder);
    QVERIFY(lock.tryAcquire().taken());
    const QString moved = m_dir->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(m_dir->filePath(QStringLiteral("Applications")), moved));
    QVERIFY(lock.isHeld());
    QVERIFY(!lock.isIntact());
}

void tst_FolderLock::homeThatIsNotUtf8KeepsItsBytes()
{
    // "jürgen" in Latin-1: the ü is one byte that starts no UTF-8 character.
    const QByteArray base = QFile::encodeName(m_dir->path());
    const QByteArray latin1 = base + "/j\xfcrgen";
    QCOMPARE(::mkdir(latin1.constData(), 0700), 0);
    const auto removeLatin1 = qScopeGuard([&latin1] { removeTree(latin1); });
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", latin1);
    const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });

    const PageStore store;
    TavroDocument page;
    const StoreResult saved = store.save(0, page);
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    PageFolderLock lock(store.pageFolder());
    QVERIFY(lock.tryAcquire().taken());

    struct stat info
    {
    };
    QCOMPARE(::stat((latin1 + "/Applications/tavro/0.tavro").constData(), &info), 0);
    QCOMPARE(::stat((latin1 + "/Applications/tavro/tavro.lock").constData(), &info), 0);
    // No folder under the name Qt would decode it to.
    QCOMPARE(::stat((base + "/j\xef\xbf\xbdrgen").constData(), &info), -1);
    // The same folder at each look-up, and reading goes where writing went.
    QCOMPARE(homeFolder(), homeFolder());
    TavroDocument read;
    QCOMPARE(PageStore::loadFile(store.pagePath(0), read).status, PageReadResult::Complete);
    // A UTF-8 name stays the plain name.
    qputenv("HOME", base + "/j\xc3\xbcrgen");
    QCOMPARE(homeFolder(), m_dir->path() + QStringLiteral("/jürgen"));
}

void tst_FolderLock::homeOverrideReplacesHome()
{
    const QString notebook = m_dir->filePath(QStringLiteral("notebook"));
    QVERIFY(QDir().mkpath(notebook));
    setHomeOverride(QFile::encodeName(notebook));
    const auto restore = qScopeGuard([] { setHomeOverride(QByteArray()); });
    QCOMPARE(homeFolder(), notebook);
    QCOMPARE(pagePath(3), notebook + QStringLiteral("/Applications/tavro/3.tavro"));
    QCOMPARE(memoPath(3), notebook + QStringLiteral("/Documents/Text_Files/tavro_3.txt"));
    QCOMPARE(imagePath(), notebook + QStringLiteral("/Documents/Image_Files/tavro.png"));
    QCOMPARE(PageStore().pageFolder(), notebook + QStringLiteral("/Applications/tavro"));
    setHomeOverride(QByteArray());
    QCOMPARE(homeFolder(), QFile::decodeName(qgetenv("HOME")));
}

QTEST_GUILESS_MAIN(tst_FolderLock)
#include "tst_folderlock.moc"
