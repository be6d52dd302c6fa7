#ifndef PDFTESTING_H
#define PDFTESTING_H

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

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

#endif // PDFTESTING_H
