#ifndef GLYPHBLOCK_H
#define GLYPHBLOCK_H

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

// A run of bytes holding packed glyphs (see PackedGlyph): the glyphs of a loaded page share a
// few large blocks, a committed glyph has a small one of its own. Characters refer to a block
// and an offset in it; the block lives as long as any of them, and what it holds never
// changes once written, so copies of a character share it across threads.
class GlyphBlock : public QSharedData
{
public:
    // Entries start on this boundary, which every field of an entry needs.
    static constexpr qsizetype Alignment = 4;

    // A block of `capacity` bytes, none used.
    static QExplicitlySharedDataPointer<GlyphBlock> create(qsizetype capacity);

    qsizetype capacity() const { return m_capacity; }
    qsizetype used() const { return m_used; }
    qsizetype left() const { return m_capacity - m_used; }

    // Reserves `bytes` (rounded up to the alignment) and returns their offset; the caller
    // must know they fit (see left()).
    qsizetype reserve(qsizetype bytes);

    char *at(qsizetype offset) { return bytes() + offset; }
    const char *at(qsizetype offset) const { return bytes() + offset; }

    // Blocks are made by create() only, their bytes following the object in one allocation.
    static void operator delete(void *memory) { ::operator delete(memory); }

private:
    explicit GlyphBlock(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    char *bytes() { return reinterpret_cast<char *>(this + 1); }
    const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }

    qsizetype m_capacity;
    qsizetype m_used = 0;
};

static_assert(sizeof(GlyphBlock) % GlyphBlock::Alignment == 0);

#endif // GLYPHBLOCK_H
