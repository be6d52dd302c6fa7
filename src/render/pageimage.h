#ifndef PAGEIMAGE_H
#define PAGEIMAGE_H

#include <QImage>

class TavroDocument;

// The exported picture of a page: the flow at wrap width W and character height h with
// character and line spacing h / 4, on white, exactly as high as its lines need
// (lineCount * (h + h / 4) rows), with the cursor at index 0. 8-bit RGB.
QImage renderPageImage(const TavroDocument &document, int width, int charHeight);

#endif // PAGEIMAGE_H
