#ifndef INKSAMPLEPOOL_H
#define INKSAMPLEPOOL_H

#include "glyphfeatures.h"

#include <QList>

// The sample arrays of many glyphs carved out of a few blocks instead of one allocation
// each, for a page's worth of features. Every array is a QList that holds a reference to
// its block, as a QList holds one to the block it shares with its copies: the block lives
// as long as any glyph's samples in it, so blocks are sized to what is left to serve: the
// features of a glyph just written hold little more than its own samples. A pool serves one
// thread at a time.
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

    // An array of n samples whose values the caller fills in through `samples`.
    QList<InkSample> make(qsizetype n, InkSample *&samples);

private:
    QArrayDataPointer<InkSample> m_block;
    qsizetype m_used = 0;
    qsizetype m_glyphsLeft = 0;
};

#endif // INKSAMPLEPOOL_H
