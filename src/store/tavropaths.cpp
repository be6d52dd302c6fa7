#include "tavropaths.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) {
        return QFile::decodeName(home);
    }
    // getpwuid() returns a static record; its folder is copied out before anything else
    // could look up a user.
    const passwd *const user = getpwuid(getuid());
    if (user && user->pw_dir && user->pw_dir[0] != '\0') {
        return QFile::decodeName(QByteArray(user->pw_dir));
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
