/*
 * Both overloads hand the pages to writeSheetsPdf() and return its result and `problem` untouched;
 * the shorter one first builds Paper::Fit options from its width and character height, leaving the
 * other fields at their defaults.
 */
#include "pagepdf.h"

#include "pdfsheetwriter.h"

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
