#ifndef FILESTATUS_H
#define FILESTATUS_H

#include <QString>

QT_BEGIN_NAMESPACE
class QFile;
QT_END_NAMESPACE

// What stands at a path, learnt without opening it: opening a named pipe for reading blocks
// until a writer comes, and opening a device may act on the device.
struct FileStatus
{
    enum Kind {
        Missing, // nothing there (for a link: the link points to nothing)
        Regular,
        Folder,
        Special, // a named pipe, a device or a socket
        Inaccessible // the path cannot be looked at (a folder on the way denies it, ...)
    };

    // Follows symbolic links: the kind of what the path leads to.
    static FileStatus of(const QString &path);
    // The entry itself: a symbolic link is Special unless it leads to a regular file (then
    // Regular) or to nothing (then Missing, with isLink set).
    static FileStatus ofEntry(const QString &path);

    // Opens the regular file at path, or a link to one, for reading, without ever blocking:
    // the type is looked at before the open (a named pipe would block it, a device may act
    // on it) and again on the open descriptor (the path may have changed in between). Gives
    // Regular when file is open, and otherwise what stands there and why it was not opened.
    static FileStatus openForReading(const QString &path, QFile &file);

    bool exists() const { return kind != Missing || isLink; }

    Kind kind = Missing;
    bool isLink = false;
    // The errno that made the path Inaccessible; 0 otherwise.
    int systemError = 0;
    // Why the path is not a regular file, in words that follow "it" or "the file" in a
    // message: "is a folder", "is a named pipe", "cannot be looked at (Permission denied)".
    // Empty for Regular and for a plain Missing.
    QString reason;
};

#endif // FILESTATUS_H
