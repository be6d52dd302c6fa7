#ifndef PDFSHEETWRITER_H
#define PDFSHEETWRITER_H

#include "paperlayout.h"

#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

class TavroDocument;

struct PdfWriteOptions
{
    // Threads that compress the pieces of a sheet's drawing; 0 for one per core.
    int threads = 0;
};

// Writes the pages as a PDF of vector sheets (see SheetLayout and drawSheets()): each glyph
// trace one polyline, each sheet's drawing cut between operators into pieces that are
// compressed on several threads at once and given as the sheet's content streams in order.
// One sheet's drawing is held at a time. False with the reason in `problem` on failure.
bool writeSheetsPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                    QIODevice &device, QString &problem, const PdfWriteOptions &writeOptions = {});

#endif // PDFSHEETWRITER_H
