/*
 * Names, checks and writes the output files of an export. Both writers go through AtomicFile and
 * turn its result into a message that names the path. They do not call outputProblem() themselves,
 * so a caller must ask it first or a page file could be replaced by its own export.
 */
#include "pageexport.h"

#include "atomicfile.h"
#include "pagepdf.h"
#include "pagestore.h"
#include "plaininkpng.h"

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
    // stat() rather than lstat(), so that a link is identified as the file it leads to.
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
    // A name that is nothing but the suffix keeps it: ".tavro" becomes ".tavro.png", while
    // "a.tavro" becomes "a.png".
    if (path.endsWith(pageSuffix) && path.size() > pageSuffix.size()) {
        path.chop(pageSuffix.size());
    }
    return path + QLatin1String(".png");
}

QString outputProblem(const QString &output, const QStringList &pagePaths)
{
    const QString targetProblem = AtomicFile::targetProblem(output);
    if (!targetProblem.isEmpty()) {
        return describe(output, QStringLiteral("not written: %1").arg(targetProblem));
    }
    dev_t outputDevice = 0;
    ino_t outputInode = 0;
    // An output that cannot be identified, as when it does not exist yet, matches no page file.
    if (!identify(output, outputDevice, outputInode)) {
        return QString();
    }
    for (const QString &pagePath : pagePaths) {
        dev_t device = 0;
        ino_t inode = 0;
        // Inode numbers are unique only within one file system, so the device has to match too. A
        // page path that cannot be looked up is passed over.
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
    // Kept outside the callback, which can only return true or false to AtomicFile, so that the
    // reason for a refusal is still known afterwards.
    PagePngStatus status = PagePngStatus::Written;
    const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &) {
        status = writePlainInkPagePng(page, width, charHeight, device, options);
        return status == PagePngStatus::Written;
    });
    // Asked before the store's result, so that a page too large for an image gets its own message.
    if (status == PagePngStatus::TooLarge) {
        error = describe(path, QStringLiteral("the page is too large for one image"));
        return false;
    }
    if (!written.ok()) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(written.reason()));
        return false;
    }
    return true;
}

bool writePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                   const QString &path, QString &error)
{
    const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &problem) {
        // Passes the open device instead of a path, so this picks another overload and does not
        // call itself.
        return writePagesPdf(pages, options, device, problem);
    });
    if (!written.ok()) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(written.reason()));
        return false;
    }
    return true;
}
