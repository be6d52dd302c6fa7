#ifndef PAGEPDF_H
#define PAGEPDF_H

#include "tavrodocument.h"

#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// PDF viewers take pages of at most 200 inches a side; a taller page is cut between two of
// its lines into several PDF pages.
constexpr int MaximumPdfPageHeight = 14400;

// The pages as vector lines, one PDF unit (a point) per pixel of the exported picture:
// every page is `width` points wide, and its lines, lineCount * (h + h / 4) points of them,
// go on as few PDF pages of at most MaximumPdfPageHeight points as hold them whole, in
// order. The drawing is passed to the PDF writer as it is made, so a PDF export holds one
// PDF page's drawing at a time. False with the reason in `problem` on failure.
bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight, QIODevice &device,
                   QString &problem);

#endif // PAGEPDF_H
