#ifndef SAVEFILE_H
#define SAVEFILE_H

#include "filestatus.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Why an atomic write must not put a new file at path, or an empty string when it may. Only
// a regular file or nothing at all is ever replaced: QSaveFile would otherwise rename a new
// regular file over a named pipe, a folder's entry or a device node. A symbolic link to a
// regular file is followed, and its target replaced, as QSaveFile does: the link stays. A
// link to anything else, or to nothing (its target could lie on a drive that is not there),
// is refused.
inline QString saveTargetProblem(const QString &path)
{
    const FileStatus status = FileStatus::ofEntry(path);
    if (status.kind == FileStatus::Regular || !status.exists()) {
        return QString();
    }
    return status.reason;
}

// The system's words for the failure of the write or flush of file that just returned,
// given the errno that the caller cleared before the call and read right after it. Qt keeps
// them only when a write got none of its bytes out; when part went out before the disk
// filled up, the file's error string is "Unknown error", and errno still holds the reason.
inline QString writeErrorText(const QFileDevice &file, int error)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

// Makes the names in a folder durable: after a rename into it, the folder's own entry has
// to reach the disk too, or a power cut can bring back the old file. File systems that
// cannot sync a folder (EINVAL) keep their names durable by other means.
inline bool syncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// The folder that holds path, for syncFolder(); for a link, the folder of what it leads to,
// which is where an atomic write renames its file.
inline QString folderOf(const QString &path)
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

namespace savefile_detail {
inline bool fail(QString *error, const QString &text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}
} // namespace savefile_detail

// Completes an atomic write: the new content replaces the old file only when every byte of
// it reached the disk, and only when the old file may be replaced (saveTargetProblem()).
// QSaveFile::commit() (Qt 6.4) does not look at the result of its own final flush, so a
// write failing there (a full disk, a file-size limit) would still put a cut-off file in
// place of the good one; flushing first makes that failure count. On failure error (when
// given) holds the system's words for it, such as "No space left on device": the file's
// own error string is replaced by "Writing canceled by application" once it is cancelled.
// On success the replacement is durable: the folder has been synced after the rename.
inline bool commitSaveFile(QSaveFile &file, QString *error = nullptr)
{
    const QString problem = saveTargetProblem(file.fileName());
    if (!problem.isEmpty()) {
        file.cancelWriting();
        return savefile_detail::fail(error, QStringLiteral("the file %1").arg(problem));
    }
    errno = 0;
    if (!file.flush()) {
        const QString reason = writeErrorText(file, errno);
        file.cancelWriting();
        return savefile_detail::fail(error, reason);
    }
    if (!file.commit()) {
        return savefile_detail::fail(error, file.errorString());
    }
    // The new file is in place; the rename itself becomes durable with its folder.
    errno = 0;
    if (!syncFolder(folderOf(file.fileName()))) {
        return savefile_detail::fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

#endif // SAVEFILE_H
