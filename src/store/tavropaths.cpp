#include "tavropaths.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QMutex &namesLock()
{
    static QMutex mutex;
    return mutex;
}

// Guarded by namesLock().
QByteArray &homeOverride()
{
    static QByteArray folder;
    return folder;
}

} // namespace

QString folderFromBytes(const QByteArray &name)
{
    const QString decoded = QFile::decodeName(name);
    if (name.isEmpty() || QFile::encodeName(decoded) == name) {
        return decoded;
    }
    // Qt decodes file names as UTF-8 and replaces what is not with U+FFFD, so the decoded
    // name would lead to another folder. The folder is opened once, by its bytes, and
    // reached through the system's name for the open folder, which every call that takes
    // a path follows.
    const QMutexLocker locker(&namesLock());
    static QHash<QByteArray, QString> opened;
    const auto known = opened.constFind(name);
    if (known != opened.constEnd()) {
        return *known;
    }
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing there to keep the name of; the decoded name is the best there is.
        return decoded;
    }
    // Held open for the program's lifetime: the path names this descriptor.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    opened.insert(name, path);
    return path;
}

void setHomeOverride(const QByteArray &folder)
{
    const QMutexLocker locker(&namesLock());
    homeOverride() = folder;
}

QString homeFolder()
{
    QByteArray home;
    {
        const QMutexLocker locker(&namesLock());
        home = homeOverride();
    }
    if (home.isEmpty()) {
        home = qgetenv("HOME");
    }
    if (!home.isEmpty()) {
        return folderFromBytes(home);
    }
    // getpwuid() returns a static record; its folder is copied out before anything else
    // could look up a user.
    const passwd *const user = getpwuid(getuid());
    if (user && user->pw_dir && user->pw_dir[0] != '\0') {
        return folderFromBytes(QByteArray(user->pw_dir));
    }
    return QString();
}

QString pageFolderIn(const QString &home)
{
    return home + QLatin1String("/Applications/tavro");
}

QString memoFolderIn(const QString &home)
{
    return home + QLatin1String("/Documents/Text_Files");
}

QString pageFileIn(const QString &pageFolder, int n)
{
    return pageFolder + QLatin1Char('/') + QString::number(n) + QLatin1String(".tavro");
}

QString memoFileIn(const QString &memoFolder, int n)
{
    return memoFolder + QLatin1String("/tavro_") + QString::number(n) + QLatin1String(".txt");
}

QString pageFolder()
{
    return pageFolderIn(homeFolder());
}

QString pagePath(int n)
{
    return pageFileIn(pageFolder(), n);
}

QString memoFolder()
{
    return memoFolderIn(homeFolder());
}

QString memoPath(int n)
{
    return memoFileIn(memoFolder(), n);
}

QString imageFolder()
{
    return homeFolder() + QLatin1String("/Documents/Image_Files");
}

QString imagePath()
{
    return imageFolder() + QLatin1String("/tavro.png");
}
