#include "durablefile.h"

#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray fileName(const QString &path)
{
    return QFile::encodeName(path);
}

StoreResult failedWith(int errorNumber)
{
    return StoreResult::failure(systemErrorText(errorNumber));
}

// The folder that holds path; for a link, the folder of what it leads to, which is where an
// atomic write renames its file.
QString folderOf(const QString &path)
{
    const QFileInfo info(path);
    // Only a link is resolved: the folder's own name may be one that the canonical name
    // cannot spell (a folder held open through /proc/self/fd for a name that is not UTF-8).
    if (!info.isSymLink()) {
        return info.absolutePath();
    }
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.absolutePath() : QFileInfo(target).absolutePath();
}

} // namespace

StoreResult syncFolderOf(const QString &path)
{
    const int fd = ::open(fileName(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failedWith(errno);
    }
    // File systems that cannot sync a folder (EINVAL) keep their names durable by other means.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    return synced ? StoreResult::success() : failedWith(error);
}

StoreResult copyFileAtomically(const QString &from, const QString &to)
{
    // Reading a pipe or a device could wait or run on for ever; only files are copied.
    if (!QFileInfo(from).isFile()) {
        return StoreResult::failure(QStringLiteral("%1 is not a regular file").arg(from));
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return StoreResult::failure(source.errorString());
    }
    return AtomicFile::write(to, [&source](QIODevice &target, QString &problem) {
        const qint64 chunkSize = 256 * 1024;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(chunkSize);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
                problem = source.errorString();
                return false;
            }
            if (target.write(chunk) != chunk.size()) {
                return false;
            }
        }
        return true;
    });
}

QString systemErrorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

StoreResult duplicateFile(const QString &from, const QString &to)
{
    // The link is made under a name of its own and renamed over the target, because
    // link() refuses an existing target and the target has to change in one step.
    // The name ends in neither ".tavro" nor ".txt", so start-up never takes it for a page.
    const QByteArray temporary = fileName(to + QLatin1String(".moving"));
    ::unlink(temporary.constData());
    if (::link(fileName(from).constData(), temporary.constData()) != 0) {
        if (errno == ENOENT) {
            return failedWith(ENOENT);
        }
        return copyFileAtomically(from, to);
    }
    const bool renamed = ::rename(temporary.constData(), fileName(to).constData()) == 0;
    const int renameError = errno;
    // rename() leaves both names in place when they already were the same file.
    ::unlink(temporary.constData());
    if (!renamed) {
        return failedWith(renameError);
    }
    return syncFolderOf(to);
}

StoreResult removeFile(const QString &path)
{
    if (::unlink(fileName(path).constData()) != 0) {
        return errno == ENOENT ? StoreResult::success() : failedWith(errno);
    }
    return syncFolderOf(path);
}
