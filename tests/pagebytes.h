#ifndef PAGEBYTES_H
#define PAGEBYTES_H

// Page-file bytes and plain file helpers for the tests that work on files without a window.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// The page-file header ("TAVRO", then the format version) and the end marker's record.
inline const QByteArray pageHeader = QByteArray::fromHex("0000000a0054004100560052004f00");
inline const QByteArray endMarkerRecord = QByteArray::fromHex("53540000000045");

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file type bits of what stands at path itself, links not followed; 0 for nothing.
inline mode_t entryType(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

#endif // PAGEBYTES_H
