#ifndef SHEETPRINTING_H
#define SHEETPRINTING_H

#include "paperlayout.h"

#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QPrinter;
QT_END_NAMESPACE

class TavroDocument;

// Prints the pages on the printer with the layout of the PDF export (see SheetLayout): the
// printer is set to the sheets' paper, full page, and gets one page a sheet. False with the
// reason in `problem` when the layout or the printer failed.
bool printPages(const QList<TavroDocument> &pages, const PaperOptions &options, QPrinter &printer,
                QString &problem);

#endif // SHEETPRINTING_H
