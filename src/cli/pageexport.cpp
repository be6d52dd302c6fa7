#include "pageexport.h"

#include "pagepdf.h"
#include "pagepng.h"
#include "savefile.h"

#include <QFile>

#include <sys/stat.h>

namespace {

QString describe(const QString &path, const QString &problem)
{
    return QStringLiteral("%1: %2").arg(path, problem);
}

// The file a path leads to, links followed; false when there is none.
bool identify(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    device = status.st_dev;
    inode = status.st_ino;
    return true;
}

} // namespace

QString pngPathBeside(const QString &pagePath)
{
    const QLatin1String pageSuffix(".tavro");
    QString path = pagePath;
    if (path.endsWith(pageSuffix) && path.size() > pageSuffix.size()) {
        path.chop(pageSuffix.size());
    }
    return path + QLatin1String(".png");
}

QString outputProblem(const QString &output, const QStringList &pagePaths)
{
    const QString targetProblem = saveTargetProblem(output);
    if (!targetProblem.isEmpty()) {
        return describe(output, QStringLiteral("not written: the file %1").arg(targetProblem));
    }
    dev_t outputDevice = 0;
    ino_t outputInode = 0;
    if (!identify(output, outputDevice, outputInode)) {
        return QString();
    }
    for (const QString &pagePath : pagePaths) {
        dev_t device = 0;
        ino_t inode = 0;
        if (identify(pagePath, device, inode) && device == outputDevice && inode == outputInode) {
            return describe(output,
                            QStringLiteral("not written: it is the page file %1").arg(pagePath));
        }
    }
    return QString();
}

bool writePagePng(const TavroDocument &page, int width, int charHeight, int threads,
                  const QString &path, QString &error)
{
    PngWriteOptions options;
    options.threads = threads;
    QString problem;
    switch (savePagePng(page, width, charHeight, path, options, problem)) {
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

bool writePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                   const QString &path, QString &error)
{
    QString problem;
    if (!savePagesPdf(pages, options, path, problem)) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(problem));
        return false;
    }
    return true;
}
