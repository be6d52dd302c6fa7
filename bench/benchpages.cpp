/*
 * Generates repeatable benchmark pages. Each character is computed from its index alone, and one
 * loop appends characters until a limit on characters or glyphs is reached, so a shorter page is a
 * prefix of a longer one. Large pages can be shared through a cache that owns them.
 */
#include "benchpages.h"

#include <functional>
#include <map>
#include <memory>

namespace {

// A well-mixed 32-bit hash of i (the "lowbias32" mixer), so that glyph i never depends on
// the glyphs before it.
quint32 mix(quint32 i)
{
    i ^= i >> 16;
    i *= 0x7feb352du;
    i ^= i >> 15;
    i *= 0x846ca68bu;
    i ^= i >> 16;
    return i;
}

const int ReferenceHeight = 100;

TavroChar glyph(quint32 number)
{
    // mix(0) is 0, which would leave the state stuck at 0 for glyph 0; adding 1 avoids that.
    quint32 state = mix(number + 1);
    const auto next = [&state](int range) {
        state = mix(state);
        return int(state % quint32(range));
    };
    const int pointCount = 13 + next(5);
    // Either -1, for a single trace, or an index from 4 to pointCount - 3. With 13 points that is
    // 4 to 10, so the first trace has at least 4 points and the second at least 3.
    const int secondTrace = next(2) == 0 ? -1 : 4 + next(pointCount - 6);
    QPolygon points;
    QBitArray connections(pointCount, true);
    connections.clearBit(0);
    points.reserve(pointCount);
    QPoint pen(20 + next(200), 40 + next(200));
    for (int i = 0; i < pointCount; ++i) {
        if (i == secondTrace) {
            connections.clearBit(i);
        }
        points.append(pen);
        pen += QPoint(next(25) - 12, next(25) - 12);
    }
    TavroChar c(ReferenceHeight);
    c.setStroke(points, connections);
    return c;
}

// Character i of the sequence, and whether it is a glyph.
TavroChar character(int i, bool &isGlyph)
{
    isGlyph = false;
    // Tested before the space: index 365 meets both conditions and becomes a line break.
    if (i % 61 == 60) {
        return TavroChar(QStringLiteral("\n"));
    }
    if (i % 6 == 5) {
        return TavroChar(QStringLiteral(" "));
    }
    isGlyph = true;
    return glyph(quint32(i));
}

TavroDocument page(const std::function<bool(int characters, int glyphs)> &more)
{
    TavroDocument document;
    int characters = 0;
    int glyphs = 0;
    while (more(characters, glyphs)) {
        bool isGlyph = false;
        // The end marker stays last, so each character goes in just before it.
        document.insertAt(document.count() - 1, character(characters, isGlyph));
        ++characters;
        glyphs += isGlyph ? 1 : 0;
    }
    return document;
}

} // namespace

TavroDocument benchPageOfGlyphs(int glyphs)
{
    // Stops right after the last glyph wanted: 6 glyphs take 7 characters, the space at index 5
    // included.
    return page([glyphs](int, int made) { return made < glyphs; });
}

TavroDocument benchPageOfCharacters(int characters)
{
    return page([characters](int made, int) { return made < characters; });
}

TavroDocument *sharedBenchPageOfGlyphs(int glyphs)
{
    static std::map<int, std::unique_ptr<TavroDocument>> pages;
    std::unique_ptr<TavroDocument> &page = pages[glyphs];
    if (!page) {
        page = std::make_unique<TavroDocument>(benchPageOfGlyphs(glyphs));
    }
    return page.get();
}
