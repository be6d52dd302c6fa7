#ifndef INKQUERY_H
#define INKQUERY_H

#include "glyphfeatures.h"
#include "inksamplepool.h"

#include <QList>

#include <vector>

class TavroChar;

// What to look for: the glyphs of a written query, in order. Spaces, line breaks and any
// other character between them are left out.
class InkQuery
{
public:
    InkQuery() = default;
    explicit InkQuery(const QList<TavroChar> &characters);

    bool isEmpty() const { return m_glyphs.empty(); }
    int count() const { return int(m_glyphs.size()); }
    const GlyphFeatures &glyph(int i) const { return m_glyphs[size_t(i)]; }
    // Natural log of glyph i's height over the geometric mean height of the query's glyphs.
    float relativeHeight(int i) const { return m_relativeHeights[size_t(i)]; }

private:
    std::vector<GlyphFeatures> m_glyphs;
    InkSampleBlocks m_blocks; // where the glyphs' samples lie, shared by copies
    std::vector<float> m_relativeHeights;
};

#endif // INKQUERY_H
