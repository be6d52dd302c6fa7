#include "atomicfile.h"

#include "durablefile.h"
#include "filestatus.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write-only device on a file descriptor that keeps the errno of a failed write: Qt's
// own file keeps the system's words only when a write got none of its bytes out. Writes are
// gathered into pieces, since the PNG and PDF writers hand over a few bytes at a time.
class DescriptorWriter : public QIODevice
{
public:
    explicit DescriptorWriter(int fd)
        : m_fd(fd)
    {
        m_pending.reserve(PieceSize);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~DescriptorWriter() override { closeDescriptor(); }

    bool isSequential() const override { return true; }

    // Writes out what is gathered and syncs it to the disk.
    bool flushAndSync()
    {
        if (!writePending()) {
            return false;
        }
        if (::fsync(m_fd) != 0) {
            noteError(errno);
            return false;
        }
        return true;
    }

    bool closeDescriptor()
    {
        if (m_fd < 0) {
            return true;
        }
        const bool closed = ::close(m_fd) == 0;
        if (!closed) {
            noteError(errno);
        }
        m_fd = -1;
        return closed;
    }

    // The system's words for the first failure, empty while there was none.
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_failure.isEmpty()) {
            return -1;
        }
        if (m_pending.size() + size > PieceSize && !writePending()) {
            return -1;
        }
        if (size >= PieceSize) {
            return writeAll(data, size) ? size : -1;
        }
        m_pending.append(data, size);
        return size;
    }

private:
    static constexpr qint64 PieceSize = 256 * 1024;

    bool writePending()
    {
        const bool written = writeAll(m_pending.constData(), m_pending.size());
        m_pending.resize(0);
        return written;
    }

    bool writeAll(const char *data, qint64 size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(size));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                noteError(errno);
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    void noteError(int error)
    {
        if (m_failure.isEmpty()) {
            m_failure = systemErrorText(error);
            setErrorString(m_failure);
        }
    }

    int m_fd;
    QByteArray m_pending;
    QString m_failure;
};

DescriptorWriter &writerOf(const std::unique_ptr<QIODevice> &device)
{
    return static_cast<DescriptorWriter &>(*device);
}

// Six random letters and digits. Six letters all of one case would read as a word a user
// chose ("backup"), which the next start leaves in place, so such a draw is drawn again.
QString randomSuffix()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    do {
        suffix.clear();
        for (int i = 0; i < 6; ++i) {
            suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        }
    } while (std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) { return c.isLower(); })
             || std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) { return c.isUpper(); }));
    return suffix;
}

// A new file beside target under target's name and a random suffix, made with the mode a
// new file gets (0666 less the umask); -1 with errno when none can be made.
int makeTemporary(const QString &target, QString &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target + QLatin1Char('.') + randomSuffix();
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = name;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Gives the new file the old one's owner, group and mode. The owner goes first, since a
// change of owner clears the set-user-ID bits. A user who may not give a file away keeps
// the new file as their own, as any other write by them would.
void takeOverAttributes(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Keep at least the group, where the user is one of its members.
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

} // namespace

AtomicFile::AtomicFile(const QString &path)
    : m_path(path)
{
}

AtomicFile::~AtomicFile()
{
    discardTemporary();
}

QString AtomicFile::targetProblem(const QString &path)
{
    const FileStatus status = FileStatus::ofEntry(path);
    if (status.kind == FileStatus::Regular || !status.exists()) {
        return QString();
    }
    return QStringLiteral("the file %1").arg(status.reason);
}

bool AtomicFile::fail(const QString &reason)
{
    if (m_error.isEmpty()) {
        m_error = reason;
    }
    discardTemporary();
    return false;
}

void AtomicFile::discardTemporary()
{
    if (m_device) {
        writerOf(m_device).closeDescriptor();
        m_device.reset();
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

bool AtomicFile::open()
{
    m_error.clear();
    discardTemporary();
    // Looked at before anything is made, so that not even the temporary file stands beside
    // a device; commit() looks again.
    const QString problem = targetProblem(m_path);
    if (!problem.isEmpty()) {
        return fail(problem);
    }
    const QString linkTarget
        = QFileInfo(m_path).isSymLink() ? QFileInfo(m_path).canonicalFilePath() : QString();
    m_target = linkTarget.isEmpty() ? m_path : linkTarget;

    const int fd = makeTemporary(m_target, m_temporary);
    if (fd < 0) {
        return fail(systemErrorText(errno));
    }
    struct stat old;
    if (::stat(QFile::encodeName(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        takeOverAttributes(fd, old);
    }
    m_device = std::make_unique<DescriptorWriter>(fd);
    return true;
}

QIODevice &AtomicFile::device()
{
    Q_ASSERT(m_device);
    return *m_device;
}

bool AtomicFile::commit()
{
    if (!m_device) {
        return fail(QStringLiteral("the file was not opened for writing"));
    }
    DescriptorWriter &writer = writerOf(m_device);
    if (!writer.failure().isEmpty()) {
        return fail(writer.failure());
    }
    if (!writer.flushAndSync() || !writer.closeDescriptor()) {
        return fail(writer.failure());
    }
    const QString problem = targetProblem(m_path);
    if (!problem.isEmpty()) {
        return fail(problem);
    }
    if (::rename(QFile::encodeName(m_temporary).constData(),
                 QFile::encodeName(m_target).constData())
        != 0) {
        return fail(systemErrorText(errno));
    }
    m_temporary.clear();
    m_device.reset();
    // The new file is in place; the rename itself becomes durable with its folder.
    const StoreResult synced = syncFolderOf(m_target);
    if (!synced.ok()) {
        m_error = synced.reason();
        return false;
    }
    return true;
}

void AtomicFile::cancel()
{
    discardTemporary();
}

StoreResult AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    return write(path, [&bytes](QIODevice &device, QString &) {
        return device.write(bytes) == bytes.size();
    });
}

StoreResult AtomicFile::write(const QString &path, const ContentWriter &writeContent)
{
    AtomicFile file(path);
    if (!file.open()) {
        return StoreResult::failure(file.errorString());
    }
    QString problem;
    if (!writeContent(file.device(), problem)) {
        const QString reason = !problem.isEmpty()          ? problem
            : !writerOf(file.m_device).failure().isEmpty() ? writerOf(file.m_device).failure()
                                                           : file.device().errorString();
        file.cancel();
        return StoreResult::failure(reason);
    }
    if (!file.commit()) {
        return StoreResult::failure(file.errorString());
    }
    return StoreResult::success();
}
