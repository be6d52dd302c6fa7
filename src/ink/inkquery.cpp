#include "inkquery.h"

#include "inkmatcher.h"
#include "tavrochar.h"

InkQuery::InkQuery(const QList<TavroChar> &characters)
{
    for (const TavroChar &character : characters) {
        GlyphFeatures features(character);
        if (features.isGlyph()) {
            m_glyphs.push_back(std::move(features));
        }
    }
    m_relativeHeights = InkMatcher::relativeHeights(m_glyphs.data(), count());
}

InkQuery::InkQuery(std::vector<GlyphFeatures> glyphs)
{
    for (GlyphFeatures &features : glyphs) {
        if (features.isGlyph()) {
            m_glyphs.push_back(std::move(features));
        }
    }
    m_relativeHeights = InkMatcher::relativeHeights(m_glyphs.data(), count());
}
