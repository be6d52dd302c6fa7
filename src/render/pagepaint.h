#ifndef PAGEPAINT_H
#define PAGEPAINT_H

#include "pageoptions.h"

#include <QPen>
#include <QPoint>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

class TavroChar;
class TavroDocument;

// The page picture with options: as TavroDocument::paintPage(), hitTest() and lineCount(),
// which are these with every option off, at wrap width W, character height h, character
// spacing s and line spacing l.
QPoint paintPagePicture(QPainter *painter, const TavroDocument &document, int cursor, int W, int h,
                        int s, int l, const PageOptions &options);
int pageHitTest(const TavroDocument &document, int px, int py, int W, int h, int s, int l,
                const PageOptions &options);
int pageLineCount(const TavroDocument &document, int W, int h, int s, const PageOptions &options);

// The pen glyphs are drawn with at height h: one pixel, or smooth ink's round pen.
QPen glyphPen(const QColor &colour, int h, const PageOptions &options);

// Draws a character as TavroChar::draw() does, or with smoothInk its traces as antialiased
// polylines through the centres of the plain ink's pixels, with the painter's pen (see
// glyphPen()). Leaves the painter's antialiasing off.
void drawCharacter(QPainter *painter, const TavroChar &character, int x, int y, int h,
                   bool smoothInk);

#endif // PAGEPAINT_H
