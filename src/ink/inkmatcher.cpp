#include "inkmatcher.h"

#include "inkquery.h"

#include <algorithm>
#include <cmath>

namespace {

// The integer cost of two samples is 16 × squared position difference plus the direction
// weight (in quarters) × squared direction difference; one unit of either costs this much.
const qint64 UnitCost = 16 * InkSample::PositionScale * InkSample::PositionScale;
const qint64 OutsideBand = std::numeric_limits<qint64>::max() / 4;
// Longest path a glyph has, and so the longest row of the warping.
const int RowSize = GlyphFeatures::MaximumSamples + 1;

} // namespace

InkMatcher::InkMatcher(const Weights &weights)
    : m_weights(weights)
    , m_directionCost(int(std::lround(weights.direction * 4)))
{
}

double InkMatcher::glyphDistance(const GlyphFeatures &a, const GlyphFeatures &b, double limit) const
{
    const double proportions = m_weights.aspect * std::abs(double(a.aspect()) - b.aspect())
        + m_weights.length
            * std::abs(std::log(double(a.samples().size()) / double(b.samples().size())));
    if (proportions > limit) {
        return proportions;
    }
    return proportions + warpingDistance(a.samples(), b.samples(), limit - proportions);
}

// Dynamic time warping within a band around the diagonal, by rows; a row whose every cell
// already costs more than the limit ends it. The cost is the root of the mean cost of a
// step, the path taken as (n + m) / 2 steps long.
double InkMatcher::warpingDistance(const std::vector<InkSample> &a, const std::vector<InkSample> &b,
                                   double limit) const
{
    const int n = int(a.size());
    const int m = int(b.size());
    const double steps = (n + m) / 2.0;
    const double sumLimitValue = limit * limit * double(UnitCost) * steps;
    const qint64 sumLimit
        = sumLimitValue >= double(OutsideBand) ? OutsideBand : qint64(sumLimitValue);
    const int longer = std::max(n, m);
    const int shorter = std::min(n, m);
    const int halfWidth
        = int(std::ceil(m_weights.band * longer)) + (longer + shorter - 1) / shorter + 1;
    const double slope = n > 1 ? double(m - 1) / (n - 1) : 0.0;

    // Every warping path joins the first samples and the last ones.
    const auto cost = [this](const InkSample &p, const InkSample &q) {
        const int x = p.x - q.x;
        const int y = p.y - q.y;
        const int dx = p.dx - q.dx;
        const int dy = p.dy - q.dy;
        return 16 * qint64(x * x + y * y) + qint64(m_directionCost) * (dx * dx + dy * dy);
    };
    const qint64 ends
        = cost(a.front(), b.front()) + (n > 1 || m > 1 ? cost(a.back(), b.back()) : 0);
    if (ends > sumLimit) {
        return limit + 1;
    }

    qint64 previousRow[RowSize];
    qint64 row[RowSize];
    std::fill(previousRow, previousRow + m, OutsideBand);
    int previousFirst = 0;
    int previousLast = -1;
    for (int i = 0; i < n; ++i) {
        const double centre = i * slope;
        const int first = std::max(0, int(std::floor(centre - halfWidth)));
        const int last = i == n - 1 ? m - 1 : std::min(m - 1, int(std::ceil(centre + halfWidth)));
        qint64 rowLeast = OutsideBand;
        const InkSample &p = a[size_t(i)];
        for (int j = first; j <= last; ++j) {
            qint64 best;
            if (i == 0 && j == 0) {
                best = 0;
            } else {
                best = OutsideBand;
                if (j > first) {
                    best = row[j - 1];
                }
                if (j >= previousFirst && j <= previousLast) {
                    best = std::min(best, previousRow[j]);
                }
                if (j - 1 >= previousFirst && j - 1 <= previousLast) {
                    best = std::min(best, previousRow[j - 1]);
                }
            }
            row[j] = best >= OutsideBand ? OutsideBand : best + cost(p, b[size_t(j)]);
            rowLeast = std::min(rowLeast, row[j]);
        }
        if (rowLeast > sumLimit) {
            return limit + 1;
        }
        std::copy(row + first, row + last + 1, previousRow + first);
        previousFirst = first;
        previousLast = last;
    }
    const qint64 total = previousRow[m - 1];
    if (total >= OutsideBand) {
        return limit + 1;
    }
    return std::sqrt(double(total) / double(UnitCost) / steps);
}

double InkMatcher::runDistance(const InkQuery &query, const GlyphFeatures *glyphs,
                               double limit) const
{
    const int count = query.count();
    const double meanShare = (1 - m_weights.worstGlyph) / count;
    double sum = 0;
    double worst = 0;
    for (int i = 0; i < count; ++i) {
        // The run's distance is at least meanShare × (sum + d) + worstGlyph × max(worst, d),
        // so a glyph distance above both worst and this bound puts the run over the limit.
        const double glyphLimit
            = std::max(worst, (limit - meanShare * sum) / (meanShare + m_weights.worstGlyph));
        const double d = glyphDistance(query.glyph(i), glyphs[i], glyphLimit);
        sum += d;
        worst = std::max(worst, d);
        if (meanShare * sum + m_weights.worstGlyph * worst > limit) {
            return limit + 1;
        }
    }
    double distance = meanShare * sum + m_weights.worstGlyph * worst;
    if (count > 1) {
        const std::vector<float> heights = relativeHeights(glyphs, count);
        double difference = 0;
        for (int i = 0; i < count; ++i) {
            difference += std::abs(double(heights[size_t(i)]) - query.relativeHeight(i));
        }
        distance += m_weights.height * difference / count;
    }
    return distance;
}

double InkMatcher::score(double distance) const
{
    const double d = distance / m_weights.scoreScale;
    return std::exp(-d * d);
}

double InkMatcher::distanceLimit(double threshold) const
{
    if (threshold <= 0) {
        return Unbounded;
    }
    if (threshold >= 1) {
        return 0;
    }
    return m_weights.scoreScale * std::sqrt(-std::log(threshold));
}

std::vector<float> InkMatcher::relativeHeights(const GlyphFeatures *glyphs, int count)
{
    std::vector<float> heights(size_t(std::max(0, count)));
    double logSum = 0;
    for (int i = 0; i < count; ++i) {
        heights[size_t(i)] = std::log(glyphs[i].height());
        logSum += heights[size_t(i)];
    }
    for (float &height : heights) {
        height -= float(logSum / count);
    }
    return heights;
}
