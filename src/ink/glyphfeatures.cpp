#include "glyphfeatures.h"

#include "inksamplepool.h"
#include "tavrochar.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Samples per box height of path: a letter's worth of ink takes about three dozen.
const double SamplesPerHeight = 8.0;
// How much of the horizontal spread the horizontal scale follows, between keeping the
// glyph's proportions (0) and stretching every glyph to one width (1): a little, so that
// letters set a little wider or narrower still match while an "m" stays wider than an "n".
const double HorizontalSpreadWeight = 0.2;
// A spread is taken as at least this fraction of the other one, so a stroke that is all
// height (an "l") or all width (a dash) is not blown up from its tremor.
const double LeastRelativeSpread = 0.25;
// The largest slant taken out, as horizontal offset per unit of height.
const double LargestSlant = 1.5;
// A stroke is steep, and tells the slant, where it rises this much faster than it runs.
const double SteepStroke = 1.5;

qint8 quantise(double value, int scale)
{
    // Rounded half up without a branch: the shifted value is positive, so truncation floors.
    const double scaled = std::clamp(value * scale, -127.0, 127.0);
    return qint8(int(scaled + 128.5) - 128);
}

double length(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// Rounded to the nearest integer, halves up, for a value that is not negative (as
// std::lround, without the call into the maths library).
int roundedUp(double value)
{
    const double bounded = std::min(value, 1e9);
    const int whole = int(bounded);
    return whole + int(bounded - whole >= 0.5);
}

// The path of one glyph from its points to its samples, in room that each thread keeps from
// glyph to glyph, so that a page of glyphs costs no allocation beside the samples. The
// path's segments (the straight pieces between points that differ) and its samples are
// kept column by column, in the frame of the glyph's first point.
class GlyphShape
{
public:
    static GlyphShape &forThisThread()
    {
        thread_local GlyphShape shape;
        return shape;
    }

    // Takes the glyph's path in and returns how many samples its features have, 0 when the
    // character has none.
    int measure(const TavroChar &character);
    // The glyph's box height, at least 1.
    double height() const { return m_height; }
    // Fills in the samples and returns the aspect.
    float normalise(InkSample *samples);

private:
    static constexpr int Room = GlyphFeatures::MaximumSamples + 1;

    void resample(double step);

    // The segments: where each starts, its direction (a unit vector), its length, where it
    // starts along the path, whether it is a move through the air, and its direction in the
    // normalised frame as the samples hold it.
    std::vector<QPoint> m_points;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_unitX;
    std::vector<double> m_unitY;
    std::vector<double> m_length;
    std::vector<double> m_start;
    std::vector<quint8> m_inAir;
    std::vector<qint8> m_directionX;
    std::vector<qint8> m_directionY;
    int m_segmentCount = 0;
    double m_totalLength = 0;
    double m_height = 1;

    // The samples: where each lies, on which segment, and 1 on a trace, 0 in the air.
    int m_count = 0;
    double m_sampleX[Room];
    double m_sampleY[Room];
    double m_drawn[Room];
    int m_segmentOf[Room];
};

int GlyphShape::measure(const TavroChar &character)
{
    // Read where the glyph is stored: points() and connections() would build a list each.
    const PackedGlyph glyph = character.glyph();
    const qsizetype pointCount = glyph.pointCount();
    if (character.kind() != TavroChar::Stroke || pointCount == 0) {
        return 0;
    }
    if (m_points.size() < size_t(pointCount)) {
        m_points.resize(size_t(pointCount));
    }
    for (qsizetype i = 0; i < pointCount; ++i) {
        m_points[size_t(i)] = glyph.point(i);
    }
    const QPoint *points = m_points.data();
    if (m_x.size() < size_t(pointCount)) {
        for (auto *column : { &m_x, &m_y, &m_unitX, &m_unitY, &m_length, &m_start }) {
            column->resize(size_t(pointCount));
        }
        m_inAir.resize(size_t(pointCount));
        m_directionX.resize(size_t(pointCount));
        m_directionY.resize(size_t(pointCount));
    }

    // The path, pen moves through the air included; a point without a connection bit is
    // not joined to the one before, as drawing treats it. Points that repeat the one before
    // add nothing, so the path starts at the first point whatever follows it.
    const qsizetype connected = std::min(glyph.bitCount(), pointCount);
    const auto *bits = reinterpret_cast<const uchar *>(glyph.bits());
    double *x = m_x.data();
    double *y = m_y.data();
    double *unitX = m_unitX.data();
    double *unitY = m_unitY.data();
    double *lengths = m_length.data();
    quint8 *inAir = m_inAir.data();
    int segmentCount = 0;
    double totalLength = 0;
    const QPoint origin = points[0];
    int left = origin.x();
    int right = left;
    int top = origin.y();
    int bottom = top;
    for (qsizetype i = 1; i < pointCount; ++i) {
        const QPoint from = points[i - 1];
        const QPoint to = points[i];
        left = std::min(left, to.x());
        right = std::max(right, to.x());
        top = std::min(top, to.y());
        bottom = std::max(bottom, to.y());
        const double dx = double(to.x()) - from.x();
        const double dy = double(to.y()) - from.y();
        const double segmentLength = length(dx, dy);
        // Written whether or not the points differ; only a segment of some length is kept.
        const double inverse = 1 / segmentLength;
        x[segmentCount] = double(from.x()) - origin.x();
        y[segmentCount] = double(from.y()) - origin.y();
        unitX[segmentCount] = dx * inverse;
        unitY[segmentCount] = dy * inverse;
        lengths[segmentCount] = segmentLength;
        inAir[segmentCount] = quint8(i >= connected || !((bits[i >> 3] >> (i & 7)) & 1));
        totalLength += segmentLength;
        segmentCount += int(segmentLength > 0);
    }
    m_segmentCount = segmentCount;
    m_totalLength = totalLength;

    const double boxWidth = double(right) - left;
    const double boxHeight = double(bottom) - top;
    m_height = std::max(1.0, boxHeight + 1);
    const double lengthScale = std::max({ boxHeight, boxWidth * LeastRelativeSpread, 1.0 });
    m_count = std::clamp(roundedUp(totalLength / lengthScale * SamplesPerHeight),
                         GlyphFeatures::MinimumSamples, GlyphFeatures::MaximumSamples);
    return m_count;
}

// Equal steps along the path; each sample takes the direction of its segment. A sample at
// `at` along the path lies on the last segment that starts before it (the first one where
// it falls on a joint), so each segment's start, from the second on, moves every sample
// beyond it on by one segment: those are counted, not walked to, which keeps the loops free
// of branches that depend on the glyph.
void GlyphShape::resample(double step)
{
    const int count = m_count;
    const int segmentCount = m_segmentCount;
    const double totalLength = m_totalLength;
    const double *lengths = m_length.data();
    double *start = m_start.data();
    const auto along = [step, totalLength](int k) { return std::min(k * step, totalLength); };

    double walked = 0;
    for (int i = 0; i < segmentCount; ++i) {
        start[i] = walked;
        walked += lengths[i];
    }
    int *moved = m_segmentOf; // how many segment starts the samples from here on are beyond
    std::fill(moved, moved + count + 1, 0);
    const double inverseStep = 1 / step;
    for (int i = 1; i < segmentCount; ++i) {
        // The first sample beyond this start: estimated, then settled exactly.
        int first = std::clamp(int(start[i] * inverseStep) + 1, 0, count);
        while (first < count && along(first) <= start[i]) {
            ++first;
        }
        while (first > 0 && along(first - 1) > start[i]) {
            --first;
        }
        ++moved[first];
    }
    int segment = 0;
    for (int k = 0; k < count; ++k) {
        segment += moved[k];
        m_segmentOf[k] = segment;
    }

    const double *x = m_x.data();
    const double *y = m_y.data();
    const double *unitX = m_unitX.data();
    const double *unitY = m_unitY.data();
    const quint8 *inAir = m_inAir.data();
    for (int k = 0; k < count; ++k) {
        const int s = m_segmentOf[k];
        const double t = std::clamp(along(k) - start[s], 0.0, lengths[s]);
        m_sampleX[k] = x[s] + t * unitX[s];
        m_sampleY[k] = y[s] + t * unitY[s];
        m_drawn[k] = double(1 - inAir[s]);
    }
}

float GlyphShape::normalise(InkSample *samples)
{
    const int count = m_count;
    const int segmentCount = m_segmentCount;
    if (segmentCount == 0) {
        // A dot: every sample at the centre, going nowhere.
        std::fill(samples, samples + count, InkSample());
        return 0;
    }
    resample(m_totalLength / (count - 1));
    const double *sampleX = m_sampleX;
    const double *sampleY = m_sampleY;

    // Centre of mass and spreads of the path. A word (a glyph much wider than high) is
    // first turned so that its ink runs level; then the slant of its steep strokes is taken
    // out. Both are measured on the path itself, so the same word gives the same shape at
    // any slant and small turn it was written at.
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumYY = 0;
    double sumXY = 0;
    for (int k = 0; k < count; ++k) {
        const double x = sampleX[k];
        const double y = sampleY[k];
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumYY += y * y;
        sumXY += x * y;
    }
    const double meanX = sumX / count;
    const double meanY = sumY / count;
    const double sxx = std::max(0.0, sumXX / count - meanX * meanX);
    const double syy = std::max(0.0, sumYY / count - meanY * meanY);
    const double sxy = sumXY / count - meanX * meanY;
    const double wideness = syy > 0 ? std::sqrt(sxx / syy) : 0.0;
    const double levelling = std::clamp((wideness - 1.5) / 1.5, 0.0, 1.0);
    const double tilt = sxx > 0 ? levelling * std::clamp(sxy / sxx, -0.3, 0.3) : 0.0;

    double steepRise = 0;
    double steepRun = 0;
    for (int k = 1; k < count; ++k) {
        const double dx = sampleX[k] - sampleX[k - 1];
        const double dy = sampleY[k] - sampleY[k - 1] - tilt * dx;
        // Without branches: which steps are steep is anybody's guess. A steep step rises or
        // falls, so the sign of its rise is that of dy.
        const double steep = double(std::abs(dy) > SteepStroke * std::abs(dx)) * m_drawn[k - 1];
        steepRise += steep * std::abs(dy);
        steepRun += steep * std::copysign(dx, dx * dy);
    }
    const double slant
        = steepRise > 0 ? std::clamp(steepRun / steepRise, -LargestSlant, LargestSlant) : 0.0;

    // The spreads once levelled (y' = y - tilt x) and unslanted (x' = x - slant y').
    const double levelYY = std::max(0.0, syy - 2 * tilt * sxy + tilt * tilt * sxx);
    const double levelXY = sxy - tilt * sxx;
    const double unslantedXX = std::max(0.0, sxx - 2 * slant * levelXY + slant * slant * levelYY);
    const double spreadX0 = std::sqrt(unslantedXX);
    const double spreadY0 = std::sqrt(levelYY);
    const double spreadY = std::max({ spreadY0, spreadX0 * LeastRelativeSpread, 1e-6 });
    const double spreadX = std::max(spreadX0, spreadY * LeastRelativeSpread);
    const double scaleY = 1.0 / spreadY;
    const double logSpreadX = std::log(spreadX);
    const double logSpreadY = std::log(spreadY);
    const double scaleX = std::exp(
        -((1 - HorizontalSpreadWeight) * logSpreadY + HorizontalSpreadWeight * logSpreadX));

    // Each segment's direction in the normalised frame, once.
    const double *unitX = m_unitX.data();
    const double *unitY = m_unitY.data();
    const quint8 *inAir = m_inAir.data();
    qint8 *directionX = m_directionX.data();
    qint8 *directionY = m_directionY.data();
    for (int i = 0; i < segmentCount; ++i) {
        const double levelY = unitY[i] - tilt * unitX[i];
        const double dirX = (unitX[i] - slant * levelY) * scaleX;
        const double dirY = levelY * scaleY;
        const double norm = length(dirX, dirY);
        const int scale = InkSample::DirectionScale >> inAir[i];
        directionX[i] = norm > 0 ? quantise(dirX / norm, scale) : 0;
        directionY[i] = norm > 0 ? quantise(dirY / norm, scale) : 0;
    }
    for (int k = 0; k < count; ++k) {
        const double x = sampleX[k] - meanX;
        const double y = sampleY[k] - meanY;
        const double levelY = y - tilt * x;
        const int s = m_segmentOf[k];
        InkSample &sample = samples[k];
        sample.x = quantise((x - slant * levelY) * scaleX, InkSample::PositionScale);
        sample.y = quantise(levelY * scaleY, InkSample::PositionScale);
        sample.dx = directionX[s];
        sample.dy = directionY[s];
    }
    return float(logSpreadX - logSpreadY);
}

} // namespace

GlyphFeatures::GlyphFeatures(const TavroChar &character)
{
    GlyphShape &shape = GlyphShape::forThisThread();
    const int count = shape.measure(character);
    if (count == 0) {
        return;
    }
    m_height = float(shape.height());
    m_samples = QList<InkSample>(count);
    m_aspect = shape.normalise(m_samples.data());
}

GlyphFeatures::GlyphFeatures(const TavroChar &character, InkSamplePool &pool)
{
    GlyphShape &shape = GlyphShape::forThisThread();
    const int count = shape.measure(character);
    if (count == 0) {
        return;
    }
    m_height = float(shape.height());
    InkSample *samples = nullptr;
    m_samples = pool.make(count, samples);
    m_aspect = shape.normalise(samples);
}
