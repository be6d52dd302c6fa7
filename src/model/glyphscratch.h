#ifndef GLYPHSCRATCH_H
#define GLYPHSCRATCH_H

#include "packedglyph.h"

#include <QPoint>

#include <vector>

namespace PageFile {

// A glyph's points, their box and its connection bits as they are read, before they are
// packed. It outlives the pieces a page is fed in, and its buffers only grow, so that
// reading a glyph allocates nothing once one as large was read.
struct GlyphScratch
{
    struct Points
    {
        std::vector<QPoint> buffer;
        qsizetype count = 0;
        PackedGlyph::Box box;
    };
    struct Bits
    {
        std::vector<char> buffer; // QBitArray's order
        qsizetype count = 0;
    };

    // The record's values so far, and the next ones while they are read: a value replaces
    // the record's only once all of it is read.
    Points points;
    Points incomingPoints;
    Bits bits;
    Bits incomingBits;
};

} // namespace PageFile

#endif // GLYPHSCRATCH_H
