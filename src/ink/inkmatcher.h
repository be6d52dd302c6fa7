#ifndef INKMATCHER_H
#define INKMATCHER_H

#include "glyphfeatures.h"

#include <limits>
#include <vector>

class InkQuery;

// Compares ink with ink. Two glyphs are compared by dynamic time warping of their
// normalised paths (position and pen direction at every sample, within a band around the
// diagonal), the cost taken over the costliest stretch of the warping path, where a
// different letter inside a word shows; plus the differences of their proportions and of
// their path lengths. A run
// of glyphs is compared glyph by glyph: the mean of the glyph distances, raised towards
// the worst one so that one wrong letter in a word is not averaged away, plus the
// difference of the glyphs' heights relative to each other. A distance becomes a score in
// [0, 1], 1 for the same ink.
class InkMatcher
{
public:
    struct Weights
    {
        // Pen direction against position, per sample.
        double direction = 1.0;
        // Band of the warping, as a fraction of the longer path.
        double band = 0.1;
        // How far a glyph's distance goes from the mean cost along the whole path (0)
        // towards the mean cost over its costliest stretch (1)...
        double local = 1.0;
        // ...that stretch being this fraction of the path's cells.
        double localWindow = 0.2;
        // Difference of the logs of the proportions.
        double aspect = 0.1;
        // Difference of the logs of the path lengths.
        double length = 0.1;
        // How far the run's distance goes from the mean of its glyphs' to the worst one's.
        double worstGlyph = 0.1;
        // Mean difference of the logs of the relative glyph heights in a run.
        double height = 0.1;
        // The distance that scores 1/e.
        double scoreScale = 0.85;
    };

    static constexpr double Unbounded = std::numeric_limits<double>::infinity();

    // For each glyph of a query and each length a glyph can have, the least and greatest
    // values of the query's samples that each sample of a glyph of that length can be
    // warped onto: a cheap lower bound of the warping, so that most candidates of a search
    // end before it.
    struct QueryBounds
    {
        // Only the first glyphs of a longer query are bounded, which keeps the bounds small.
        static constexpr int MostGlyphs = 16;

        struct Envelope
        {
            std::vector<InkSample> lower;
            std::vector<InkSample> upper;
        };
        // [query glyph][glyph length - GlyphFeatures::MinimumSamples]
        std::vector<std::vector<Envelope>> envelopes;
    };

    InkMatcher() = default;
    explicit InkMatcher(const Weights &weights);

    const Weights &weights() const { return m_weights; }

    // Distance of two glyphs, 0 for the same ink. Gives up as soon as it is sure to exceed
    // limit, and then returns some value above limit.
    double glyphDistance(const GlyphFeatures &a, const GlyphFeatures &b,
                         double limit = Unbounded) const;
    // Distance of the query to the run of query.count() glyphs starting at glyphs[0], which
    // must all be glyphs; some value above limit as soon as it is sure to exceed it. Bounds
    // made by bounds() for this query make that sooner.
    double runDistance(const InkQuery &query, const GlyphFeatures *glyphs, double limit = Unbounded,
                       const QueryBounds *bounds = nullptr) const;
    QueryBounds bounds(const InkQuery &query) const;

    double score(double distance) const;
    // The largest distance with at least this score: the limit a search at this threshold
    // gives the distances.
    double distanceLimit(double threshold) const;

    // Natural log of each glyph's height over the mean height of the count glyphs.
    static std::vector<float> relativeHeights(const GlyphFeatures *glyphs, int count);

private:
    // The band around the diagonal that a warping of n samples onto m stays within.
    struct Band
    {
        int n;
        int m;
        int halfWidth;
        double slope; // of the diagonal, in columns a row
        // Row i covers first .. last.
        void row(int i, int &first, int &last) const;
    };
    Band band(int n, int m) const;
    // A lower bound of glyphDistance() from the envelope of a's samples; some value above
    // limit as soon as it is sure to exceed it.
    double lowerBound(const GlyphFeatures &a, const QueryBounds::Envelope &envelope,
                      const GlyphFeatures &b, double limit) const;
    double proportions(const GlyphFeatures &a, const GlyphFeatures &b) const;
    double warpingDistance(InkSamples a, InkSamples b, double limit) const;

    Weights m_weights;
    // The direction weight in the integer cost of a sample pair.
    int m_directionCost = 4;
};

#endif // INKMATCHER_H
