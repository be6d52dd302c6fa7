#ifndef PAGEEXPORT_H
#define PAGEEXPORT_H

#include "tavrodocument.h"

#include <QList>
#include <QString>

// Reading page files and writing them as PNG images or as one PDF, for tavro-export. Every
// function reports a failure as a message that names the file; nothing here prints.

// Loads a page file as the program loads one. A damaged page that still has the right
// header gives what the reader could make of it.
bool loadPageFile(const QString &path, TavroDocument &document, QString &error);

// Where a page's PNG goes without -o: PAGE.tavro becomes PAGE.png, any other name gets
// ".png" appended.
QString pngPathBeside(const QString &pagePath);

// The picture that "Export PNG" gives at this width and character height, written
// atomically: an existing file is replaced only by a complete image.
bool writePagePng(const TavroDocument &page, int width, int charHeight, const QString &path,
                  QString &error);

// One PDF page per document, in order, each width units wide and as high as its lines
// need, one unit per pixel of the flow; written atomically.
bool writePagesPdf(const QList<TavroDocument> &pages, int width, int charHeight,
                   const QString &path, QString &error);

#endif // PAGEEXPORT_H
