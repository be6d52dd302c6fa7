#include "durablefile.h"

#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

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

StoreResult syncedFolderOf(const QString &path)
{
    return syncFolder(folderOf(path)) ? StoreResult::success() : failedWith(errno);
}

// For file systems without hard links: the bytes, through the same atomic write as a save.
StoreResult copyFile(const QString &from, const QString &to)
{
    // Reading a pipe or a device could wait or run on for ever; only files are copied.
    if (!QFileInfo(from).isFile()) {
        return StoreResult::failure(QStringLiteral("%1 is not a regular file").arg(from));
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return StoreResult::failure(source.errorString());
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        return StoreResult::failure(target.errorString());
    }
    const qint64 chunkSize = 256 * 1024;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(chunkSize);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return StoreResult::failure(source.errorString());
        }
        if (target.write(chunk) != chunk.size()) {
            const QString reason = target.errorString();
            target.cancelWriting();
            return StoreResult::failure(reason);
        }
    }
    return commitSaveFile(target) ? StoreResult::success()
                                  : StoreResult::failure(target.errorString());
}

} // namespace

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
        return copyFile(from, to);
    }
    const bool renamed = ::rename(temporary.constData(), fileName(to).constData()) == 0;
    const int renameError = errno;
    // rename() leaves both names in place when they already were the same file.
    ::unlink(temporary.constData());
    if (!renamed) {
        return failedWith(renameError);
    }
    return syncedFolderOf(to);
}

StoreResult removeFile(const QString &path)
{
    if (::unlink(fileName(path).constData()) != 0) {
        return errno == ENOENT ? StoreResult::success() : failedWith(errno);
    }
    return syncedFolderOf(path);
}
