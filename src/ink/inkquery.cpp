/*
 * Turns written characters into glyph features, drops those that are no glyphs, and keeps the
 * pool's blocks, which the features point into.
 */
#include "inkquery.h"

#include "inkmatcher.h"
#include "tavrochar.h"

InkQuery::InkQuery(const QList<TavroChar> &characters)
{
    InkSamplePool pool(characters.size());
    for (const TavroChar &character : characters) {
        const GlyphFeatures features(character, pool);
        if (features.isGlyph()) {
            m_glyphs.push_back(features);
        }
    }
    m_blocks = pool.takeBlocks();
    m_relativeHeights = InkMatcher::relativeHeights(m_glyphs.data(), count());
}
