#include "inkmatcher.h"

#include "envelopecost.h"
#include "inkquery.h"

#include <QtAlgorithms>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {

// The integer cost of two samples is 16 × squared position difference plus the direction
// weight (in quarters) × squared direction difference; one unit of either costs this much.
const qint64 UnitCost = 16 * InkSample::PositionScale * InkSample::PositionScale;
const qint64 OutsideBand = std::numeric_limits<qint64>::max() / 4;
// Longest path a glyph has, and so the longest row of the warping.
const int RowSize = GlyphFeatures::MaximumSamples + 1;

// std::floor() and std::ceil() of a value well within an int's range, without the calls into
// the maths library that the band of every row of a warping would make.
int floorOf(double value)
{
    const int whole = int(value);
    return whole - int(value < whole);
}

int ceilingOf(double value)
{
    const int whole = int(value);
    return whole + int(value > whole);
}

InkSample lower(InkSample a, InkSample b)
{
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.dx, b.dx), std::min(a.dy, b.dy) };
}

InkSample higher(InkSample a, InkSample b)
{
    return { std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.dx, b.dx), std::max(a.dy, b.dy) };
}

// The least and greatest values of any run of a glyph's samples, each found from two runs
// of a power of two in length that cover it (a sparse table).
class SampleRanges
{
public:
    explicit SampleRanges(InkSamples samples)
    {
        const int n = int(samples.size());
        m_lowest.emplace_back(samples.begin(), samples.end());
        m_highest.emplace_back(samples.begin(), samples.end());
        for (int span = 1; 2 * span <= n; span *= 2) {
            const std::vector<InkSample> &low = m_lowest.back();
            const std::vector<InkSample> &high = m_highest.back();
            std::vector<InkSample> nextLow(size_t(n - 2 * span + 1));
            std::vector<InkSample> nextHigh(nextLow.size());
            for (size_t i = 0; i < nextLow.size(); ++i) {
                nextLow[i] = lower(low[i], low[i + size_t(span)]);
                nextHigh[i] = higher(high[i], high[i + size_t(span)]);
            }
            m_lowest.push_back(std::move(nextLow));
            m_highest.push_back(std::move(nextHigh));
        }
    }

    // Over samples from .. to, both included.
    InkSample lowest(int from, int to) const
    {
        const int level = levelOf(to - from + 1);
        const std::vector<InkSample> &runs = m_lowest[size_t(level)];
        return lower(runs[size_t(from)], runs[size_t(to - (1 << level) + 1)]);
    }
    InkSample highest(int from, int to) const
    {
        const int level = levelOf(to - from + 1);
        const std::vector<InkSample> &runs = m_highest[size_t(level)];
        return higher(runs[size_t(from)], runs[size_t(to - (1 << level) + 1)]);
    }

private:
    static int levelOf(int length) { return 31 - qCountLeadingZeroBits(quint32(length)); }

    // [level][i]: samples i .. i + 2^level - 1
    std::vector<std::vector<InkSample>> m_lowest;
    std::vector<std::vector<InkSample>> m_highest;
};

} // namespace

InkMatcher::InkMatcher(const Weights &weights)
    : m_weights(weights)
    , m_directionCost(int(std::lround(weights.direction * 4)))
{
}

double InkMatcher::glyphDistance(const GlyphFeatures &a, const GlyphFeatures &b, double limit) const
{
    const double difference = proportions(a, b);
    if (difference > limit) {
        return difference;
    }
    return difference + warpingDistance(a.samples(), b.samples(), limit - difference);
}

double InkMatcher::proportions(const GlyphFeatures &a, const GlyphFeatures &b) const
{
    return m_weights.aspect * std::abs(double(a.aspect()) - b.aspect())
        + m_weights.length
        * std::abs(std::log(double(a.samples().size()) / double(b.samples().size())));
}

InkMatcher::Band InkMatcher::band(int n, int m) const
{
    const int longer = std::max(n, m);
    const int shorter = std::min(n, m);
    const int halfWidth = ceilingOf(m_weights.band * longer) + (longer + shorter - 1) / shorter + 1;
    return { n, m, halfWidth, n > 1 ? double(m - 1) / (n - 1) : 0.0 };
}

void InkMatcher::Band::row(int i, int &first, int &last) const
{
    const double centre = n > 1 ? i * slope : 0.0;
    first = std::max(0, floorOf(centre - halfWidth));
    last = i == n - 1 ? m - 1 : std::min(m - 1, ceilingOf(centre + halfWidth));
}

InkMatcher::QueryBounds InkMatcher::bounds(const InkQuery &query) const
{
    QueryBounds bounds;
    const int count = std::min(query.count(), QueryBounds::MostGlyphs);
    const int lengths = GlyphFeatures::MaximumSamples - GlyphFeatures::MinimumSamples + 1;
    bounds.envelopes.resize(size_t(count));
    std::vector<SampleRanges> ranges;
    std::vector<int> jobs;
    for (int g = 0; g < count; ++g) {
        ranges.emplace_back(query.glyph(g).samples());
        bounds.envelopes[size_t(g)].resize(size_t(lengths));
        for (int l = 0; l < lengths; ++l) {
            jobs.push_back(g * lengths + l);
        }
    }
    // One envelope a job, on every core: a few hundred of them for a short query.
    QtConcurrent::blockingMap(jobs, [&](int job) {
        const int g = job / lengths;
        const int m = GlyphFeatures::MinimumSamples + job % lengths;
        const int n = int(query.glyph(g).samples().size());
        QueryBounds::Envelope &envelope = bounds.envelopes[size_t(g)][size_t(job % lengths)];
        envelope.lower.assign(size_t(m), InkSample { 127, 127, 127, 127 });
        envelope.upper.assign(size_t(m), InkSample { -127, -127, -127, -127 });
        // The rows whose band reaches column j run from the first that ends at or beyond it
        // to the last that starts at or before it, since the bands only move right.
        const Band rows = band(n, m);
        int from = 0;
        int fromFirst = 0;
        int fromLast = 0;
        rows.row(0, fromFirst, fromLast);
        int to = -1;
        int nextFirst = fromFirst;
        int nextLast = fromLast;
        for (int j = 0; j < m; ++j) {
            while (from < n && fromLast < j) {
                if (++from < n) {
                    rows.row(from, fromFirst, fromLast);
                }
            }
            while (to + 1 < n && nextFirst <= j) {
                if (++to + 1 < n) {
                    rows.row(to + 1, nextFirst, nextLast);
                }
            }
            if (from <= to) {
                envelope.lower[size_t(j)] = ranges[size_t(g)].lowest(from, to);
                envelope.upper[size_t(j)] = ranges[size_t(g)].highest(from, to);
            }
        }
    });
    return bounds;
}

// Every column of the warping holds a cell of the path, and that cell costs at least the
// distance of the column's sample to the envelope of the rows that reach it.
double InkMatcher::lowerBound(const GlyphFeatures &a, const QueryBounds::Envelope &envelope,
                              const GlyphFeatures &b, double limit) const
{
    const double difference = proportions(a, b);
    if (difference > limit) {
        return difference;
    }
    const InkSamples samples = b.samples();
    const double steps = (a.samples().size() + samples.size()) / 2.0;
    const double sumLimitValue
        = (limit - difference) * (limit - difference) * double(UnitCost) * steps;
    const qint64 sumLimit
        = sumLimitValue >= double(OutsideBand) ? OutsideBand : qint64(sumLimitValue);
    const qint64 sum
        = EnvelopeCost::fast(samples.begin(), envelope.lower.data(), envelope.upper.data(),
                             size_t(samples.size()), m_directionCost, sumLimit);
    if (sum < 0) {
        return limit + 1;
    }
    return difference + std::sqrt(double(sum) / double(UnitCost) / steps);
}

// Dynamic time warping within a band around the diagonal, by rows; a row whose every cell
// already costs more than the limit ends it. The distance is the root of the mean cost of a
// step, the path taken as (n + m) / 2 steps long, raised towards the root of the mean cost
// of its costliest stretch; never below the first, so the limit holds for both.
double InkMatcher::warpingDistance(InkSamples a, InkSamples b, double limit) const
{
    const int n = int(a.size());
    const int m = int(b.size());
    const double steps = (n + m) / 2.0;
    const double sumLimitValue = limit * limit * double(UnitCost) * steps;
    const qint64 sumLimit
        = sumLimitValue >= double(OutsideBand) ? OutsideBand : qint64(sumLimitValue);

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

    // The whole band is kept, for the walk back along the path.
    thread_local std::vector<qint64> matrix(size_t(RowSize) * RowSize);
    thread_local std::vector<int> firsts(RowSize);
    thread_local std::vector<int> lasts(RowSize);
    const Band rows = band(n, m);
    const qint64 *previousRow = nullptr;
    int previousFirst = 0;
    int previousLast = -1;
    for (int i = 0; i < n; ++i) {
        qint64 *row = matrix.data() + size_t(i) * RowSize;
        int first = 0;
        int last = 0;
        rows.row(i, first, last);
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
        firsts[size_t(i)] = first;
        lasts[size_t(i)] = last;
        previousRow = row;
        previousFirst = first;
        previousLast = last;
    }
    const qint64 total = previousRow[m - 1];
    if (total >= OutsideBand) {
        return limit + 1;
    }
    const double global = std::sqrt(double(total) / double(UnitCost) / steps);
    if (m_weights.local <= 0) {
        return global;
    }

    // Back along the path, the cost of each of its cells: where the two glyphs differ most
    // over a stretch of the path tells a different letter inside a word.
    thread_local std::vector<qint64> pathCosts;
    pathCosts.clear();
    const auto at = [&](int i, int j) {
        if (i < 0 || j < firsts[size_t(i)] || j > lasts[size_t(i)]) {
            return OutsideBand;
        }
        return matrix[size_t(i) * RowSize + size_t(j)];
    };
    int i = n - 1;
    int j = m - 1;
    while (true) {
        pathCosts.push_back(cost(a[size_t(i)], b[size_t(j)]));
        if (i == 0 && j == 0) {
            break;
        }
        const qint64 diagonal = at(i - 1, j - 1);
        const qint64 up = at(i - 1, j);
        const qint64 left = at(i, j - 1);
        if (diagonal <= up && diagonal <= left) {
            --i;
            --j;
        } else if (up <= left) {
            --i;
        } else {
            --j;
        }
    }
    const int cells = int(pathCosts.size());
    const int window = std::clamp(int(std::lround(m_weights.localWindow * cells)), 1, cells);
    qint64 windowSum = 0;
    qint64 worstSum = 0;
    for (int k = 0; k < cells; ++k) {
        windowSum += pathCosts[size_t(k)];
        if (k >= window) {
            windowSum -= pathCosts[size_t(k - window)];
        }
        if (k >= window - 1) {
            worstSum = std::max(worstSum, windowSum);
        }
    }
    const double local = std::max(global, std::sqrt(double(worstSum) / double(UnitCost) / window));
    return global + m_weights.local * (local - global);
}

double InkMatcher::runDistance(const InkQuery &query, const GlyphFeatures *glyphs, double limit,
                               const QueryBounds *bounds) const
{
    const int count = query.count();
    const double meanShare = (1 - m_weights.worstGlyph) / count;
    // Lower bounds of every glyph's distance first: together they may end the run at once.
    double bounded[QueryBounds::MostGlyphs] = {};
    const int boundedCount = bounds != nullptr ? std::min(count, int(bounds->envelopes.size())) : 0;
    double boundSum = 0;
    double boundWorst = 0;
    for (int i = 0; i < boundedCount; ++i) {
        const int length = int(glyphs[i].samples().size());
        // As for the glyph distances below: meanShare × (the bounds so far and this one) +
        // worstGlyph × this one must stay within the limit.
        const double boundLimit
            = (limit - meanShare * boundSum) / (meanShare + m_weights.worstGlyph);
        bounded[i] = lowerBound(
            query.glyph(i),
            bounds->envelopes[size_t(i)][size_t(length - GlyphFeatures::MinimumSamples)], glyphs[i],
            boundLimit);
        boundSum += bounded[i];
        boundWorst = std::max(boundWorst, bounded[i]);
        if (meanShare * boundSum + m_weights.worstGlyph * boundWorst > limit) {
            return limit + 1;
        }
    }
    double sum = 0;
    double worst = 0;
    for (int i = 0; i < count; ++i) {
        // The run's distance is at least meanShare × (the distances known, this one and the
        // bounds of the rest) + worstGlyph × this one, so a glyph distance above this
        // limit puts the run over its limit.
        if (i < boundedCount) {
            boundSum -= bounded[i];
        }
        const double glyphLimit
            = (limit - meanShare * (sum + boundSum)) / (meanShare + m_weights.worstGlyph);
        const double d = glyphDistance(query.glyph(i), glyphs[i], glyphLimit);
        sum += d;
        worst = std::max(worst, d);
        if (meanShare * (sum + boundSum) + m_weights.worstGlyph * worst > limit) {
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
