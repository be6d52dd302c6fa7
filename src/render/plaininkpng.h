#ifndef PLAININKPNG_H
#define PLAININKPNG_H

#include "pagepng.h"

// writePagePng() for the picture drawn with one-pixel ink, whatever options.page.smoothInk
// says: every strip's scanlines are drawn directly as palette indices, pixel for pixel as
// QPainter paints the picture, and compressed at once, with no image or painter between.
// A program that writes only such pictures (tavro-export) therefore links no GUI library.
PagePngStatus writePlainInkPagePng(const TavroDocument &document, int width, int charHeight,
                                   QIODevice &device, const PngWriteOptions &options = {});

#endif // PLAININKPNG_H
