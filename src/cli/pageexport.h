#ifndef PAGEEXPORT_H
#define PAGEEXPORT_H

#include "loadedpage.h"
#include "paperlayout.h"
#include "tavrodocument.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reading page files and writing them as PNG images or as one PDF, for tavro-export. Every
// function reports a failure as a message that names the file; nothing here prints.

// Where a page's PNG goes without -o: PAGE.tavro becomes PAGE.png, any other name gets
// ".png" appended.
QString pngPathBeside(const QString &pagePath);

// Why output must not be written, or an empty string: it is one of the page files (the same
// file, also through a link or another name), or something other than a regular file.
QString outputProblem(const QString &output, const QStringList &pagePaths);

// The picture that "Export PNG" gives at this width and character height, as a palette PNG
// painted and compressed on `threads` threads, written atomically: an existing file is
// replaced only by a complete image.
bool writePagePng(const TavroDocument &page, int width, int charHeight, int threads,
                  const QString &path, QString &error);

// The documents as a PDF laid out as `options` say (see SheetLayout); written atomically.
bool writePagesPdf(const QList<TavroDocument> &pages, const PaperOptions &options,
                   const QString &path, QString &error);

#endif // PAGEEXPORT_H
