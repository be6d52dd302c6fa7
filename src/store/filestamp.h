#ifndef FILESTAMP_H
#define FILESTAMP_H

#include <QString>

#include <sys/types.h>

// Which file a name leads to and how it stood when it was looked at: its device and inode,
// size and modification time. Two stamps of one name differ when another program has
// replaced the file (a new inode) or written into it (a new size or time). A link is
// followed, as a save follows it.
class FileStamp
{
public:
    // The file at path as it is now; a stamp that does not exist when there is none.
    static FileStamp of(const QString &path);
    // The file or folder open as fd.
    static FileStamp ofDescriptor(int fd);

    bool exists() const { return m_exists; }
    bool sameFileAs(const FileStamp &other) const
    {
        return m_exists && other.m_exists && m_device == other.m_device && m_inode == other.m_inode;
    }
    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }

private:
    static FileStamp fromStat(const void *status);

    bool m_exists = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    qint64 m_modifiedSeconds = 0;
    qint64 m_modifiedNanoseconds = 0;
};

#endif // FILESTAMP_H
