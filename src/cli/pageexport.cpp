#include "pageexport.h"

#include "pageimage.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <limits>

namespace {

QString describe(const QString &path, const QString &problem)
{
    return QStringLiteral("%1: %2").arg(path, problem);
}

// The height in pixels that the export gives a page: a whole number of line pitches.
qint64 pageHeight(const TavroDocument &page, int width, int charHeight)
{
    const int spacing = charHeight / 4;
    return qint64(page.lineCount(width, charHeight, spacing)) * (charHeight + spacing);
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
    const QImage image = renderPageImage(page, width, charHeight);
    if (image.isNull()) {
        error = describe(path, QStringLiteral("the page is too large for one image"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(file.errorString()));
        return false;
    }
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(file.errorString()));
        return false;
    }
    if (!commitSaveFile(file)) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(file.errorString()));
        return false;
    }
    return true;
}

bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight,
                   const QString &path, QString &error)
{
    const int spacing = charHeight / 4;
    QList<QPageSize> sizes;
    sizes.reserve(pages.size());
    for (const TavroDocument &page : pages) {
        const qint64 height = pageHeight(page, width, charHeight);
        const QPageSize size(QSizeF(width, qreal(height)), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        if (height > std::numeric_limits<int>::max() || !size.isValid()) {
            error = describe(path, QStringLiteral("a page is too large for a PDF page"));
            return false;
        }
        sizes.append(size);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(file.errorString()));
        return false;
    }
    {
        // At 72 dots per inch one device unit is one point: a pixel of the flow.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("tavro-export"));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setPageSize(sizes.constFirst());
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            error = describe(path, QStringLiteral("cannot be written (no PDF painter)"));
            return false;
        }
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(sizes.at(i));
                writer.newPage();
            }
            // A one-unit line through integer coordinates would straddle two rows of the
            // picture; half a unit down and right puts it on the row the PNG gives it.
            painter.resetTransform();
            painter.translate(0.5, 0.5);
            pages.at(i).paintPage(&painter, 0, width, charHeight, spacing, spacing);
        }
        painter.end();
    }
    if (file.error() != QFileDevice::NoError || !commitSaveFile(file)) {
        file.cancelWriting();
        error = describe(path, QStringLiteral("cannot be written (%1)").arg(file.errorString()));
        return false;
    }
    return true;
}
