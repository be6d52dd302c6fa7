#ifndef PDFTESTING_H
#define PDFTESTING_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The sizes of a PDF's pages in points, in the order their media boxes stand in the file,
// which is page order for the files Tavro's PDF writer makes.
inline QList<QSizeF> pdfPageSizes(const QByteArray &pdf)
{
    static const QRegularExpression mediaBox(
        QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
    QList<QSizeF> sizes;
    auto matches = mediaBox.globalMatch(QString::fromLatin1(pdf));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return sizes;
}

struct Tool
{
    int exitCode = -1;
    QByteArray output;
};

inline Tool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Tool tool;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        tool.exitCode = process.exitCode();
    }
    tool.output = process.readAll();
    return tool;
}

// Page sizes as pdfinfo reads them, in points.
inline QList<QSizeF> pdfinfoSizes(const QString &path)
{
    const Tool info = runTool(QStringLiteral("pdfinfo"),
                              { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                QStringLiteral("100000"), path });
    static const QRegularExpression size(
        QStringLiteral(R"(Page\s+\d+\s+size:\s+([0-9.]+) x ([0-9.]+) pts)"));
    QList<QSizeF> sizes;
    auto matches = size.globalMatch(QString::fromLatin1(info.output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return sizes;
}

// One sheet as poppler renders it at 72 dots per inch, one pixel a point, unsmoothed.
inline QImage renderSheet(const QString &path, int sheet, const QString &folder)
{
    const QString stem = folder + QStringLiteral("/sheet");
    const Tool render = runTool(
        QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-aa"), QStringLiteral("no"),
          QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-f"),
          QString::number(sheet), QStringLiteral("-l"), QString::number(sheet),
          QStringLiteral("-singlefile"), QStringLiteral("-png"), path, stem });
    if (render.exitCode != 0) {
        return QImage();
    }
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

#endif // PDFTESTING_H
