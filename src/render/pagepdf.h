#ifndef PAGEPDF_H
#define PAGEPDF_H

#include "paperlayout.h"
#include "tavrodocument.h"

#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// PDF viewers take pages of at most 200 inches a side; a taller page is cut between two of
// its lines into several PDF pages.
constexpr int MaximumPdfPageHeight = MaximumFitSheetHeight;

// The pages as vector drawing (see writeSheetsPdf()), laid out as `options` say: on A4 or
// Letter paper, or with Paper::Fit as the page picture, one PDF unit (a point) per pixel:
// every page `width` points wide, its lines, lineCount * (h + h / 4) points of them, on as
// few PDF pages of at most MaximumPdfPageHeight points as hold them whole, in order. False
// with the reason in `problem` on failure.
bool writePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                   QIODevice &device, QString &problem);
// The picture's layout (Paper::Fit) at this width and character height.
bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight, QIODevice &device,
                   QString &problem);

#endif // PAGEPDF_H
