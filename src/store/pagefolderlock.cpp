#include "pagefolderlock.h"

#include "durablefile.h"
#include "durablefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file is a few short lines; anything longer is not one.
const int MaxLockBytes = 512;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The holder as the lock file names it: its first three lines, QLockFile's format.
QString holderNamedIn(int fd)
{
    char bytes[MaxLockBytes];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got <= 0) {
        return QString();
    }
    const QList<QByteArray> lines = QByteArray(bytes, int(got)).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0) {
        return QString();
    }
    QString holder = QStringLiteral("process %1").arg(pid);
    const QString program = QString::fromUtf8(lines.value(1).trimmed()).left(64);
    if (!program.isEmpty()) {
        holder += QStringLiteral(" (%1)").arg(program);
    }
    const QString host = QString::fromUtf8(lines.value(2).trimmed()).left(64);
    if (!host.isEmpty()) {
        holder += QStringLiteral(" on host %1").arg(host);
    }
    return holder;
}

QByteArray lockContent()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty()) {
        program = QStringLiteral("tavro");
    }
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote
            = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += wrote;
    }
    return true;
}

// Clears what stands at the lock's name and is no lock file: a link is removed (never what
// it leads to), a folder is removed when empty and else moved aside, so nothing of its
// content is lost. Returns the system's words when it cannot be cleared.
QString clearNonLock(const QByteArray &name, const struct stat &info)
{
    if (!S_ISDIR(info.st_mode)) {
        return ::unlink(name.constData()) == 0 ? QString() : systemErrorText(errno);
    }
    if (::rmdir(name.constData()) == 0) {
        return QString();
    }
    const QByteArray aside = name + ".moved-"
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")).toLatin1() + '-'
        + QByteArray::number(qint64(::getpid()));
    return ::rename(name.constData(), aside.constData()) == 0 ? QString() : systemErrorText(errno);
}

} // namespace

PageFolderLock::PageFolderLock(const QString &pageFolder)
    // The name is no page number, so start-up never takes the lock for a page.
    : m_fileName(pageFolder + QLatin1String("/tavro.lock"))
{
}

PageFolderLock::~PageFolderLock()
{
    release();
}

PageFolderLock::Attempt PageFolderLock::tryAcquire()
{
    if (isHeld()) {
        return { Taken, QString(), QString() };
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // Another program can remove the file between our open and our lock (its clean exit);
    // the lock then belongs to a name that is gone, and the attempt is made again.
    Attempt attempt;
    for (int tries = 0; tries < 5; ++tries) {
        bool raced = false;
        attempt = attemptOnce(&raced);
        if (!raced) {
            break;
        }
    }
    return attempt;
}

PageFolderLock::Attempt PageFolderLock::attemptOnce(bool *raced)
{
    const QByteArray name = QFile::encodeName(m_fileName);
    const auto unavailable = [this](const QString &why) {
        return Attempt { Unavailable,
                         QStringLiteral("The lock %1 cannot be taken: %2")
                             .arg(QDir::toNativeSeparators(m_fileName), why),
                         QString() };
    };

    struct stat entry
    {
    };
    if (::lstat(name.constData(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        const QString problem = clearNonLock(name, entry);
        if (!problem.isEmpty()) {
            return unavailable(problem);
        }
    }

    const int fd
        = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return unavailable(systemErrorText(errno));
    }
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        *raced = true;
        return unavailable(QStringLiteral("it is not a regular file"));
    }
    if (opened.st_nlink > 1) {
        // A second name for another file (planted, or left by a copy that kept links): the
        // lock is rewritten below, which would change that file. Only this name goes.
        ::close(fd);
        if (::unlink(name.constData()) != 0) {
            return unavailable(systemErrorText(errno));
        }
        *raced = true;
        return unavailable(QStringLiteral("it kept being replaced by a linked file"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QString holder = error == EWOULDBLOCK ? holderNamedIn(fd) : QString();
        ::close(fd);
        if (error != EWOULDBLOCK) {
            return unavailable(systemErrorText(error));
        }
        return { HeldElsewhere,
                 QStringLiteral("The lock %1 is held by %2.")
                     .arg(QDir::toNativeSeparators(m_fileName),
                          holder.isEmpty() ? QStringLiteral("another running program") : holder),
                 holder };
    }
    struct stat named
    {
    };
    if (::lstat(name.constData(), &named) != 0 || !sameFile(named, opened)) {
        ::close(fd);
        *raced = true;
        return unavailable(QStringLiteral("it was replaced while it was taken"));
    }

    // Nobody holds it: whatever an earlier program left in it is replaced by this one's
    // name, synced, so that a power cut leaves a lock that names its holder.
    const QByteArray content = lockContent();
    const bool written = ::ftruncate(fd, 0) == 0 && writeAll(fd, content) && ::fsync(fd) == 0
        && syncFolderOf(m_fileName).ok();
    if (!written) {
        const QString why = systemErrorText(errno);
        // An empty lock says nothing; the next start would take it over all the same.
        ::ftruncate(fd, 0);
        ::close(fd);
        return unavailable(why);
    }
    m_fd = fd;
    return { Taken, QString(), QString() };
}

bool PageFolderLock::isIntact() const
{
    if (!isHeld()) {
        return false;
    }
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(m_fd, &held) == 0
        && ::lstat(QFile::encodeName(m_fileName).constData(), &named) == 0 && sameFile(held, named);
}

void PageFolderLock::release()
{
    if (!isHeld()) {
        return;
    }
    // Removed while still locked, so that no other program takes a name that is going.
    if (isIntact()) {
        ::unlink(QFile::encodeName(m_fileName).constData());
    }
    ::close(m_fd);
    m_fd = -1;
}
