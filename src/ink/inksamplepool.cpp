#include "inksamplepool.h"

#include <algorithm>
#include <utility>

InkSample *InkSamplePool::make(qsizetype n)
{
    if (n <= 0) {
        return nullptr;
    }
    m_glyphsLeft = std::max<qsizetype>(m_glyphsLeft - 1, 0);
    if (n > m_freeCount) {
        // A long glyph gets a block of its own and leaves the current one to the others.
        const bool alone = n > BlockSamples / 8;
        const qsizetype capacity
            = alone ? n : std::clamp((m_glyphsLeft + 1) * TypicalSamples, n, BlockSamples);
        // Left unfilled: every sample is written by the features that take it.
        InkSampleBlock block { std::shared_ptr<InkSample[]>(new InkSample[size_t(capacity)]),
                               capacity };
        InkSample *room = block.samples.get();
        m_blocks.push_back(std::move(block));
        if (alone) {
            return room;
        }
        m_free = room;
        m_freeCount = capacity;
    }
    InkSample *room = m_free;
    m_free += n;
    m_freeCount -= n;
    return room;
}

InkSampleBlocks InkSamplePool::takeBlocks()
{
    m_free = nullptr;
    m_freeCount = 0;
    return std::exchange(m_blocks, {});
}
