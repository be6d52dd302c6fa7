/*
 * Joins the paths of the page, memo and image files by plain concatenation; nothing is checked or
 * created on disk.
 */
#include "tavropaths.h"

namespace {

QString home()
{
    // With HOME unset, pagePath(2) becomes /Applications/tavro/2.tavro, at the root of the file
    // system.
    return QString::fromLatin1(qgetenv("HOME"));
}

} // namespace

QString pageFolder()
{
    return home() + QLatin1String("/Applications/tavro");
}

QString pagePath(int n)
{
    return pageFolder() + QLatin1Char('/') + QString::number(n) + QLatin1String(".tavro");
}

QString memoFolder()
{
    return home() + QLatin1String("/Documents/Text_Files");
}

QString memoPath(int n)
{
    return memoFolder() + QLatin1String("/tavro_") + QString::number(n) + QLatin1String(".txt");
}

QString imageFolder()
{
    return home() + QLatin1String("/Documents/Image_Files");
}

QString imagePath()
{
    return imageFolder() + QLatin1String("/tavro.png");
}
