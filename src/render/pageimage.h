#ifndef PAGEIMAGE_H
#define PAGEIMAGE_H

#include "pageoptions.h"

#include <QImage>

class TavroDocument;
struct PageGeometry;

// The exported picture of a page: the flow at wrap width W and character height h with
// character and line spacing h / 4, on white, exactly as high as its lines need
// (lineCount * (h + h / 4) rows), with the cursor at index 0. 8-bit RGB. A page whose
// picture would take more than MaximumPageImageBytes gives a null image instead.
// With options, the picture of the page set and drawn with them.
QImage renderPageImage(const TavroDocument &document, int width, int charHeight,
                       const PageOptions &options = PageOptions());

// 256 MiB of pixels, as much as Qt lets an image reader allocate: at a width of 1000 and
// a character height of 48 that is over 1,100 lines.
constexpr qint64 MaximumPageImageBytes = qint64(256) * 1024 * 1024;

// Whether the picture of this geometry may be made: not empty, and at four bytes a pixel
// within MaximumPageImageBytes (a few kilobytes of line breaks could ask for gigabytes).
bool fitsOneImage(const PageGeometry &geometry);

#endif // PAGEIMAGE_H
