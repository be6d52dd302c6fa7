#ifndef ATOMICFILE_H
#define ATOMICFILE_H

#include "storeresult.h"

#include <QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// The one way a file is replaced: the new content goes to a temporary file beside it, which
// takes the old file's mode, owner and group, is flushed and synced, and is then renamed
// over the old name; the folder is synced after the rename. Until commit() succeeds the old
// file stays as it was, and a failed or abandoned write removes its temporary file.
//
// Only a regular file or nothing at all is ever replaced, never a named pipe, a folder's
// entry or a device node. A symbolic link to a regular file is followed and its target
// replaced (the link stays); a link to anything else, or to nothing, is refused.
//
// Failures are told in the system's words ("No space left on device", "Read-only file
// system"), without the file's name.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Makes the temporary file; false with errorString() when the file may not be replaced
    // or the temporary file cannot be made.
    bool open();
    // Where the content goes, once open() succeeded. A failed write keeps the system's
    // words for errorString().
    QIODevice &device();
    // Puts the written content in place of the file, durably; false with errorString() when
    // any byte of it did not reach the disk, and the old file is then left untouched. (A
    // failure to sync the folder comes after the rename: the new file is in place then.)
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

    QString errorString() const { return m_error; }

    // Writes bytes as the whole new content of path.
    static StoreResult write(const QString &path, const QByteArray &bytes);
    // Opens, lets writeContent write the content to the device, and commits. writeContent
    // returns false with the reason in problem to drop the write; a reason of its own wins
    // over the device's.
    using ContentWriter = std::function<bool(QIODevice &device, QString &problem)>;
    static StoreResult write(const QString &path, const ContentWriter &writeContent);

    // Why path may not be replaced ("the file is a folder"), or an empty string when it may.
    static QString targetProblem(const QString &path);

private:
    bool fail(const QString &reason);
    void discardTemporary();

    QString m_path;
    QString m_target; // m_path, or the regular file a link at m_path leads to
    QString m_temporary;
    std::unique_ptr<QIODevice> m_device;
    QString m_error;
};

#endif // ATOMICFILE_H
