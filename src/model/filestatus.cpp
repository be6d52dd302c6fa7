/*
 * Classifies what stands at a path from its mode bits, or from errno when the system call fails,
 * with a reason worded to follow a file's name. Opening for reading builds on the look at the
 * entry: it goes on only for a regular file, then checks the kind again on the descriptor, because
 * the path may lead elsewhere by then.
 */
#include "filestatus.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStatus fromMode(mode_t mode)
{
    FileStatus status;
    if (S_ISREG(mode)) {
        status.kind = FileStatus::Regular;
    } else if (S_ISDIR(mode)) {
        status.kind = FileStatus::Folder;
        status.reason = QStringLiteral("is a folder");
    } else {
        status.kind = FileStatus::Special;
        if (S_ISFIFO(mode)) {
            status.reason = QStringLiteral("is a named pipe, not a regular file");
        } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
            status.reason = QStringLiteral("is a device, not a regular file");
        } else if (S_ISSOCK(mode)) {
            status.reason = QStringLiteral("is a socket, not a regular file");
        } else {
            status.reason = QStringLiteral("is not a regular file");
        }
    }
    return status;
}

// A missing file gets no reason here; callers that need one add their own.
FileStatus fromError(int error)
{
    FileStatus status;
    // ENOTDIR: a plain file stands where a folder of the path should be, so there is no
    // file here either; a write will tell why it cannot make one.
    if (error == ENOENT || error == ENOTDIR) {
        status.kind = FileStatus::Missing;
    } else {
        // EACCES, ELOOP, ...
        status.kind = FileStatus::Inaccessible;
        status.systemError = error;
        status.reason = QStringLiteral("cannot be looked at (%1)").arg(errorText(error));
    }
    return status;
}

} // namespace

FileStatus FileStatus::of(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return fromError(errno);
    }
    return fromMode(info.st_mode);
}

FileStatus FileStatus::ofEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        return fromError(errno);
    }
    if (!S_ISLNK(info.st_mode)) {
        return fromMode(info.st_mode);
    }
    // stat() follows the whole chain of links, so this is the kind of the final target, or the
    // error met on the way.
    FileStatus target = of(path);
    target.isLink = true;
    if (target.kind == Missing) {
        target.reason = QStringLiteral("is a link to a file that does not exist");
    } else if (target.kind != Regular) {
        // The target's reason is reworded to fit: "is a folder" becomes "is a link to a folder",
        // while "cannot be looked at (...)" becomes "is a link that cannot be looked at (...)".
        const QLatin1String is("is ");
        target.reason = target.reason.startsWith(is)
            ? QStringLiteral("is a link to %1").arg(target.reason.mid(is.size()))
            : QStringLiteral("is a link that %1").arg(target.reason);
        target.kind = Special;
    }
    return target;
}

// The file is open only when the returned kind is Regular; a link to a regular file counts as one.
FileStatus FileStatus::openForReading(const QString &path, QFile &file)
{
    FileStatus status = ofEntry(path);
    if (status.kind != Regular) {
        return status;
    }
    // Without O_NONBLOCK, a named pipe put at the path since the check would hold the call until a
    // writer came. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the calls that follow may change errno.
        const int error = errno;
        status = fromError(error);
        if (status.kind != Missing) {
            status.reason = QStringLiteral("cannot be opened (%1)").arg(errorText(error));
        }
        return status;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        status.kind = Special;
        status.reason = QStringLiteral("is not a regular file");
        return status;
    }
    // Once opened, the file owns the descriptor and closes it; if that fails, it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        status.kind = Inaccessible;
        status.reason = QStringLiteral("cannot be opened (%1)").arg(file.errorString());
    }
    return status;
}
