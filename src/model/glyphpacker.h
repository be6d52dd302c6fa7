#ifndef GLYPHPACKER_H
#define GLYPHPACKER_H

#include "glyphblock.h"

// Hands out room for the glyphs of one page as it is read, from a few large blocks instead of
// an allocation each. A block never holds more than twice the bytes the rest of the file
// still has, so a short or damaged file never makes a large block.
class GlyphPacker
{
public:
    // 8 MiB. Once glibc has freed a mapped block this large it raises its mapping and trim
    // thresholds above it: later blocks come from the heap and stay there when a page is
    // freed, so the next page loads into memory already mapped, not pages faulted in afresh.
    static constexpr qsizetype BlockBytes = 8 * 1024 * 1024;

    struct Place
    {
        QExplicitlySharedDataPointer<GlyphBlock> block;
        qsizetype offset = 0;
    };

    // Room for an entry of `bytes`; `fileLeft` is how many bytes the file still holds.
    Place place(qsizetype bytes, qint64 fileLeft);
    // The entries still to come need about this many bytes (a reader that has counted them
    // says so): blocks are made no larger, so a page read in many parts, each with a packer
    // of its own, leaves no block mostly unused. Once they have had that much, blocks are
    // sized as without it.
    void expect(qint64 bytes) { m_expected = bytes; }

private:
    // Smallest block made once the expected bytes are used up.
    static constexpr qint64 SmallestUnexpectedBlock = 64 * 1024;

    QExplicitlySharedDataPointer<GlyphBlock> m_block;
    qint64 m_expected = -1; // unknown
};

#endif // GLYPHPACKER_H
