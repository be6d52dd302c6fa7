#ifndef PAGEGEOMETRY_H
#define PAGEGEOMETRY_H

#include "pageoptions.h"

#include <QtGlobal>

class TavroDocument;

// The sizes a page may be exported at, in pixels, inclusive: the export dialog, the
// command line and the memo preview all offer these.
namespace ExportRange {
constexpr int MinimumWidth = 100;
constexpr int MaximumWidth = 1000;
constexpr int MinimumCharHeight = 12;
constexpr int MaximumCharHeight = 48;

constexpr bool holds(int width, int charHeight)
{
    return width >= MinimumWidth && width <= MaximumWidth && charHeight >= MinimumCharHeight
        && charHeight <= MaximumCharHeight;
}
} // namespace ExportRange

// The layout of a page's exported picture: the flow at wrap width `width` and character
// height h, characters and lines spaced by h / 4, exactly `lineCount` lines of `pitch` rows.
// 64-bit, since a damaged page may ask for more rows than an int holds.
struct PageGeometry
{
    int width = 0;
    int charHeight = 0;
    int spacing = 0; // h / 4, between characters and between lines
    qint64 lineCount = 0;
    qint64 pitch = 0; // h + h / 4

    qint64 height() const { return lineCount * pitch; }
    // The baseline row of line k: the last row of its pitch.
    qint64 baseline(qint64 line) const { return line * pitch + pitch - 1; }
};

PageGeometry pageGeometry(const TavroDocument &document, int width, int charHeight,
                          const PageOptions &options = PageOptions());

#endif // PAGEGEOMETRY_H
