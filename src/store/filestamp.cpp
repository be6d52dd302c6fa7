/*
 * Takes a file's identity, size and modification time from stat() or fstat() and compares two such
 * stamps; a failed call gives a stamp that does not exist.
 */
#include "filestamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::fromStat(const void *status)
{
    const auto *const s = static_cast<const struct stat *>(status);
    FileStamp stamp;
    stamp.m_exists = true;
    stamp.m_device = s->st_dev;
    stamp.m_inode = s->st_ino;
    stamp.m_size = s->st_size;
    stamp.m_modifiedSeconds = qint64(s->st_mtim.tv_sec);
    stamp.m_modifiedNanoseconds = qint64(s->st_mtim.tv_nsec);
    return stamp;
}

FileStamp FileStamp::of(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return FileStamp();
    }
    return fromStat(&status);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat status
    {
    };
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        return FileStamp();
    }
    return fromStat(&status);
}

bool FileStamp::operator==(const FileStamp &other) const
{
    // Two absent files compare equal here, though sameFileAs() is false for them; an absent and a
    // present one differ.
    if (!m_exists || !other.m_exists) {
        return m_exists == other.m_exists;
    }
    // The nanoseconds can tell apart two writes of the same size within one second.
    return sameFileAs(other) && m_size == other.m_size
        && m_modifiedSeconds == other.m_modifiedSeconds
        && m_modifiedNanoseconds == other.m_modifiedNanoseconds;
}
