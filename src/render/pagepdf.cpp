#include "pagepdf.h"

#include "pdfsheetwriter.h"
#include "savefile.h"

#include <cerrno>

namespace {

PaperOptions fitOptions(int width, int charHeight)
{
    PaperOptions options;
    options.paper = Paper::Fit;
    options.width = width;
    options.charHeight = charHeight;
    return options;
}

} // namespace

bool writePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                   QIODevice &device, QString &problem)
{
    return writeSheetsPdf(pages, options, device, problem);
}

bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight, QIODevice &device,
                   QString &problem)
{
    return writeSheetsPdf(pages, fitOptions(width, charHeight), device, problem);
}

bool savePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                  const QString &path, QString &problem)
{
    // Refused before anything is drawn: only a regular file or nothing is ever replaced.
    const QString targetProblem = saveTargetProblem(path);
    if (!targetProblem.isEmpty()) {
        problem = QStringLiteral("the file %1").arg(targetProblem);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        problem = file.errorString();
        return false;
    }
    errno = 0;
    if (!writeSheetsPdf(pages, options, file, problem)) {
        if (file.error() != QFileDevice::NoError) {
            problem = writeErrorText(file, errno);
        }
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, &problem);
}

bool savePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight, const QString &path,
                  QString &problem)
{
    return savePagesPdf(pages, fitOptions(width, charHeight), path, problem);
}
