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

private:
    QExplicitlySharedDataPointer<GlyphBlock> m_block;
};

#endif // GLYPHPACKER_H
