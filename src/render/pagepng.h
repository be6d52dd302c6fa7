#ifndef PAGEPNG_H
#define PAGEPNG_H

#include "pageoptions.h"

#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

class TavroDocument;

struct PngWriteOptions
{
    // Threads that paint and compress strips of the picture; 0 for one per core.
    int threads = 0;
    // The page set and drawn with these; smooth ink makes an RGB picture of its many greys.
    PageOptions page;
};

enum class PagePngStatus {
    Written,
    TooLarge, // the picture would exceed PNG's 2^31 - 1 rows (or has none)
    WriteFailed,
};

// Writes the page's exported picture (renderPageImage() at this width and character height)
// as one PNG whose palette holds the picture's own few colours (white, the ruled lines, the
// ink, the cursor, the symbols) at the lowest bit depth that holds them: 4 bits for a usual
// page, decoding to the very pixels of renderPageImage(). The picture is painted and
// compressed in strips of whole lines on several threads, each strip a separately flushed part
// of the one compressed stream, so no picture-sized buffer is ever made.
PagePngStatus writePagePng(const TavroDocument &document, int width, int charHeight,
                           QIODevice &device, const PngWriteOptions &options = {});

#endif // PAGEPNG_H
