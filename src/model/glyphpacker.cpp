/*
 * Small glyphs fill a current block until one does not fit; the replaced block then lives on
 * through the places handed out from it.
 */
#include "glyphpacker.h"

GlyphPacker::Place GlyphPacker::place(qsizetype bytes, qint64 fileLeft)
{
    if (bytes > BlockBytes / 8) {
        // A glyph this large gets a block of its own rather than leave most of one unused.
        QExplicitlySharedDataPointer<GlyphBlock> alone = GlyphBlock::create(bytes);
        return { alone, alone->reserve(bytes) };
    }
    const qsizetype aligned
        = (bytes + GlyphBlock::Alignment - 1) / GlyphBlock::Alignment * GlyphBlock::Alignment;
    if (!m_block || m_block->left() < aligned) {
        qint64 limit = 2 * fileLeft;
        if (m_expected >= 0) {
            limit = qMin(limit, m_expected > 0 ? m_expected : SmallestUnexpectedBlock);
        }
        const qint64 capacity = qBound(qint64(bytes), limit, qint64(BlockBytes));
        // With nothing expected, 100 bytes of file left and a glyph of 302, the limit of 200 is
        // raised to 302, then to the aligned 304.
        m_block = GlyphBlock::create(qMax(qsizetype(capacity), aligned));
    }
    if (m_expected >= 0) {
        m_expected = qMax(qint64(0), m_expected - aligned);
    }
    const qsizetype offset = m_block->reserve(bytes);
    return { m_block, offset };
}
