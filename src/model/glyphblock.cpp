/*
 * Allocates blocks and hands out their bytes front to back.
 */
#include "glyphblock.h"

#include <new>

QExplicitlySharedDataPointer<GlyphBlock> GlyphBlock::create(qsizetype capacity)
{
    void *memory = ::operator new(sizeof(GlyphBlock) + size_t(capacity));
    return QExplicitlySharedDataPointer<GlyphBlock>(new (memory) GlyphBlock(capacity));
}

qsizetype GlyphBlock::reserve(qsizetype bytes)
{
    const qsizetype offset = m_used;
    // Rounds up, so 5 bytes take 8 and the next offset stays aligned.
    m_used += (bytes + Alignment - 1) / Alignment * Alignment;
    return offset;
}
