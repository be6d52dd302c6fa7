#ifndef PAGEPNG_H
#define PAGEPNG_H

#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

class TavroDocument;

// How the picture's pixels are stored. Both decode to the very pixels of renderPageImage().
enum class PngPixels {
    // 8-bit RGB (colour type 2), the picture as Qt's own PNG writer stores it: the file the
    // window's Export PNG has always written. Painted whole and encoded on one thread.
    Rgb8,
    // A palette of the picture's own few colours (white, the ruled lines, the ink, the cursor,
    // the symbols), at the lowest bit depth that holds them: 4 bits for a usual page.
    Palette,
};

struct PngWriteOptions
{
    PngPixels pixels = PngPixels::Palette;
    // Threads that paint and compress strips of the picture; 0 for one per core.
    int threads = 0;
};

enum class PagePngStatus {
    Written,
    TooLarge, // the picture would exceed MaximumPageImageBytes (see pageimage.h)
    WriteFailed,
};

// Writes the page's exported picture (renderPageImage() at this width and character height)
// as one PNG. As a palette, the picture is painted and compressed in strips of whole lines
// on several threads, each strip a separately flushed part of the one compressed stream, so
// no picture-sized buffer is ever made.
PagePngStatus writePagePng(const TavroDocument &document, int width, int charHeight,
                           QIODevice &device, const PngWriteOptions &options = {});

// The same, written atomically to `path`: an existing file is replaced only by a complete
// image. On WriteFailed, `problem` gets the reason (without the path).
PagePngStatus savePagePng(const TavroDocument &document, int width, int charHeight,
                          const QString &path, const PngWriteOptions &options, QString &problem);

#endif // PAGEPNG_H
