#include "pageexport.h"

#include "pagepdf.h"
#include "pagepng.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString describe(const QString &path, const QString &problem)
{
    return QStringLiteral("%1: %2").arg(path, problem);
}

} // namespace

bool loadPageFile(const QString &path, TavroDocument &document, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = describe(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return false;
    }
    if (file.isSequential() || !QFileInfo(path).isFile()) {
        error = describe(path, QStringLiteral("is not a regular file"));
        return false;
    }
    file.close();
    if (!document.load(path)) {
        error = describe(path, QStringLiteral("is not a page file (wrong magic or version)"));
        return false;
    }
    return true;
}

QString pngPathBeside(const QString &pagePath)
{
    const QLatin1String pageSuffix(".tavro");
    QString path = pagePath;
    if (path.endsWith(pageSuffix) && path.size() > pageSuffix.size()) {
        path.chop(pageSuffix.size());
    }
    return path + QLatin1String(".png");
}

bool writePagePng(const TavroDocument &page, int width, int charHeight, const QString &path,
                  QString &error)
{
    QString problem;
    switch (savePagePng(page, width, charHeight, path, PngWriteOptions(), problem)) {
    case PagePngStatus::Written:
        return true;
    case PagePngStatus::TooLarge:
        error = describe(path, QStringLiteral("the page is too large for one image"));
        return false;
    case PagePngStatus::WriteFailed:
        break;
    }
    error = describe(path, QStringLiteral("cannot be written (%1)").arg(problem));
    return false;
}

bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight,
                   const QString &path, QString &error)
{
    QString problem;
    if (!savePagesPdf(pages, width, charHeight, path, problem)) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(problem));
        return false;
    }
    return true;
}
