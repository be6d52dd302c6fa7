/*
 * Times searching for drawn ink. The first strokes of a generated page become the query, shifted
 * to other coordinates, and the page's features are computed before the timed loop, so the find
 * benchmarks measure the search alone. The features benchmark times that preparation instead.
 */
#include "benchfind.h"

#include "benchpages.h"
#include "inksearch.h"

#include <memory>

namespace {

// The page's first three glyphs, moved to another place on the surface.
InkQuery queryFrom(const TavroDocument &page)
{
    QList<TavroChar> glyphs;
    // Spaces and line breaks are not strokes and are passed over; a page with fewer than three
    // strokes gives a shorter query.
    for (int i = 0; i < page.count() && glyphs.size() < 3; ++i) {
        const TavroChar &c = page.at(i);
        if (c.kind() == TavroChar::Stroke) {
            TavroChar moved(c.referenceHeight());
            moved.setStroke(c.points().translated(137, -41), c.connections());
            glyphs.append(moved);
        }
    }
    return InkQuery(glyphs);
}

struct FindInputs
{
    explicit FindInputs(int glyphs)
    {
        const TavroDocument page = benchPageOfGlyphs(glyphs);
        pages.append(std::make_shared<const PageFeatures>(page));
        query = queryFrom(page);
    }

    QList<InkSearch::Page> pages;
    InkQuery query;
};

void find(benchmark::State &state, const FindInputs &inputs)
{
    const InkSearch search;
    qsizetype found = 0;
    for (auto _ : state) {
        found = search.find(inputs.query, inputs.pages).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
}

} // namespace

void find100000Glyphs(benchmark::State &state)
{
    // A static, because the library may call this function several times while it settles the
    // iteration count, and the page and its features should be made once.
    static const FindInputs inputs(100000);
    find(state, inputs);
}

void find1000000Glyphs(benchmark::State &state)
{
    static const FindInputs inputs(1000000);
    find(state, inputs);
}

void features100000Glyphs(benchmark::State &state)
{
    const TavroDocument page = benchPageOfGlyphs(100000);
    for (auto _ : state) {
        const PageFeatures features(page);
        benchmark::DoNotOptimize(features.count());
    }
}
