#ifndef INKSAMPLEPOOL_H
#define INKSAMPLEPOOL_H

#include "glyphfeatures.h"

#include <memory>
#include <vector>

// A block of samples that the features of many glyphs point into. Whatever keeps features
// keeps their blocks, so copies share the blocks and each block costs one reference count
// however many glyphs it serves.
struct InkSampleBlock
{
    std::shared_ptr<InkSample[]> samples;
    qsizetype capacity = 0;
};

using InkSampleBlocks = std::vector<InkSampleBlock>;

// The sample arrays of many glyphs carved out of a few blocks instead of one allocation
// each. Blocks are sized to what is left to serve, so the features of a glyph just written
// hold little more than its own samples. A pool serves one thread at a time.
class InkSamplePool
{
public:
    // Samples a block holds at most: 32 KiB, enough for some 250 glyphs of letter size.
    static constexpr qsizetype BlockSamples = 8192;
    // What a block is sized by for each glyph still to come: a letter takes about three dozen.
    static constexpr qsizetype TypicalSamples = 40;

    // For at most `glyphs` glyphs.
    explicit InkSamplePool(qsizetype glyphs)
        : m_glyphsLeft(glyphs)
    {
    }

    // Room for n samples, left for the caller to fill in; it lasts as long as the blocks.
    InkSample *make(qsizetype n);
    // The blocks served from so far, which the caller keeps as long as it keeps what points
    // into them; the pool goes on with new ones.
    InkSampleBlocks takeBlocks();

private:
    InkSampleBlocks m_blocks;
    InkSample *m_free = nullptr;
    qsizetype m_freeCount = 0;
    qsizetype m_glyphsLeft = 0;
};

#endif // INKSAMPLEPOOL_H
