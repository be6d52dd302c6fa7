#ifndef PAGEPAINT_H
#define PAGEPAINT_H

#include "lineflow.h"
#include "pageoptions.h"

#include <QPen>
#include <QPoint>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

class TavroDocument;

// The page picture with options: as TavroDocument::paintPage(), hitTest() and lineCount(),
// which are these with every option off, at wrap width W, character height h, character
// spacing s and line spacing l.
QPoint paintPagePicture(QPainter *painter, const TavroDocument &document, int cursor, int W, int h,
                        int s, int l, const PageOptions &options);
// The same, but only from `from` (a position of the page's flow with these options before
// every character of line first - 1; the flow's start for line 0) to the end of line
// lastLine + 1: what lines first .. lastLine show, and what the lines around them reach into
// them (a ruled line, the cursor line, smooth ink). Returns the cursor's left edge and
// baseline when the cursor lies within that range.
QPoint paintPageLines(QPainter *painter, const TavroDocument &document,
                      const LineFlow::Position &from, qint64 lastLine, int cursor, int W, int h,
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
