#ifndef SHEETPAINTER_H
#define SHEETPAINTER_H

#include <QList>

class SheetCanvas;
class SheetLayout;
class TavroDocument;

// Draws the laid-out pages on a canvas, sheet after sheet, flowing each page once. With Fit
// a sheet shows the page picture's rows (ruled lines, cursor at index 0, glyphs, line-break
// marks and the end-of-page block); on paper only the ink, the ruled lines if asked for, and
// the sheet's number in the footer. False when the canvas failed.
bool drawSheets(const QList<TavroDocument> &pages, const SheetLayout &layout, SheetCanvas &canvas);

#endif // SHEETPAINTER_H
