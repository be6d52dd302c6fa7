#include "glyphfeatures.h"

#include "inksamplepool.h"
#include "tavrochar.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Samples per box height of path: a letter's worth of ink takes about three dozen.
const float SamplesPerHeight = 8.0f;
// How much of the horizontal spread the horizontal scale follows, between keeping the
// glyph's proportions (0) and stretching every glyph to one width (1): a little, so that
// letters set a little wider or narrower still match while an "m" stays wider than an "n".
const float HorizontalSpreadWeight = 0.2f;
// A spread is taken as at least this fraction of the other one, so a stroke that is all
// height (an "l") or all width (a dash) is not blown up from its tremor.
const float LeastRelativeSpread = 0.25f;
// The largest slant taken out, as horizontal offset per unit of height.
const float LargestSlant = 1.5f;
// A stroke is steep, and tells the slant, where it rises this much faster than it runs.
const float SteepStroke = 1.5f;

// Four values worked on at once, in the processor's vector registers where it has them
// (GCC's and Clang's vector extension): the loops over a glyph's samples are short, and
// written this way they have no set-up, remainder or branch of their own. The sample columns
// are padded to a whole number of such blocks, sums kept apart for each value of a block.
typedef float Floats __attribute__((vector_size(4 * sizeof(float))));
typedef qint32 Ints __attribute__((vector_size(4 * sizeof(qint32))));
constexpr int Width = 4;

constexpr int padded(int n)
{
    return (n + Width - 1) / Width * Width;
}

inline Floats load(const float *values)
{
    Floats v;
    std::memcpy(&v, values, sizeof(v));
    return v;
}

inline void store(float *values, Floats v)
{
    std::memcpy(values, &v, sizeof(v));
}

inline Floats splat(float value)
{
    return Floats {} + value;
}

// The value of a where the mask is set, zero elsewhere.
inline Floats masked(Ints mask, Floats a)
{
    Ints bits;
    std::memcpy(&bits, &a, sizeof(a));
    bits &= mask;
    std::memcpy(&a, &bits, sizeof(a));
    return a;
}

// a with its sign flipped where b is negative.
inline Floats signFlipped(Floats a, Floats b)
{
    Ints bitsA;
    Ints bitsB;
    std::memcpy(&bitsA, &a, sizeof(a));
    std::memcpy(&bitsB, &b, sizeof(b));
    bitsA ^= bitsB & std::numeric_limits<qint32>::min();
    std::memcpy(&a, &bitsA, sizeof(a));
    return a;
}

inline Floats magnitude(Floats v)
{
    Ints bits;
    std::memcpy(&bits, &v, sizeof(v));
    bits &= std::numeric_limits<qint32>::max();
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

#if defined(__SSE2__)
// The processor's own instructions: they return b where either is not a number.
inline Floats smaller(Floats a, Floats b)
{
    return _mm_min_ps(a, b);
}

inline Floats larger(Floats a, Floats b)
{
    return _mm_max_ps(a, b);
}

inline Floats squareRoot(Floats v)
{
    return _mm_sqrt_ps(v);
}
#else
inline Floats smaller(Floats a, Floats b)
{
    return a < b ? a : b;
}

inline Floats larger(Floats a, Floats b)
{
    return a > b ? a : b;
}

inline Floats squareRoot(Floats v)
{
    Floats root;
    for (int l = 0; l < Width; ++l) {
        root[l] = std::sqrt(v[l]);
    }
    return root;
}
#endif

inline float sum(Floats v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// Sample numbers k .. k + 3 as floats.
inline Floats numbers(int k)
{
    return splat(float(k)) + Floats { 0, 1, 2, 3 };
}

// Each value times the scale, rounded half up to an integer of at most 127 in size, as the
// low byte of the result: truncation floors the shifted value, which is positive, and the
// shift by 128 flips the top bit of that byte.
inline Ints quantised(Floats value, Floats scale)
{
    const Floats scaled = larger(splat(-127.0f), smaller(value * scale, splat(127.0f)));
    return (__builtin_convertvector(scaled + 128.5f, Ints) ^ 0x80) & 0xff;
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
// glyph to glyph, so that a page of glyphs costs no allocation beside the samples. Points,
// segments (the straight pieces between points that differ) and samples are kept column by
// column in single precision, each step a plain loop over columns. Coordinates are taken
// from the centre of the glyph's box, which keeps them small and exact (integers or halves)
// wherever the glyph was written.
class GlyphShape
{
public:
    static GlyphShape &forThisThread()
    {
        // Kept apart from the thread's own storage, whose addresses cost a call to find.
        thread_local const std::unique_ptr<GlyphShape> shape = std::make_unique<GlyphShape>();
        return *shape;
    }

    // Takes the glyph's path in and returns how many samples its features have, 0 when the
    // character has none.
    int measure(const TavroChar &character);
    // The glyph's box height, at least 1.
    float height() const { return m_height; }
    // Fills in the samples and returns the aspect.
    float normalise(InkSample *samples);

private:
    // Samples, and the block the last segment writes beyond them.
    static constexpr int Room = padded(GlyphFeatures::MaximumSamples + Width);

    template<typename Coordinate>
    void readPoints(const PackedGlyph &glyph, int count);
    void makeSegments(const PackedGlyph &glyph, int pointCount);
    void resample();

    // Points: x and y. Segments: segment i runs from point i (once the segments of no
    // length are dropped, from the point that starts it) along its direction, a unit vector,
    // for its length; it starts that far along the path and has its first sample.
    std::vector<float> m_x;
    std::vector<float> m_y;
    std::vector<float> m_unitX;
    std::vector<float> m_unitY;
    std::vector<float> m_length;
    std::vector<float> m_start;
    std::vector<float> m_joined; // 1 or 0 for each point; segment i is drawn where point i + 1 is
    std::vector<quint32> m_direction; // in the normalised frame, as the samples' high bytes
    std::vector<int> m_firstSample; // and one past the last segment's last sample, padded
    int m_segmentCount = 0;
    float m_totalLength = 0;
    float m_height = 1;

    // Samples: where each lies and whether drawn (both zero in the padding), and direction.
    int m_count = 0;
    float m_sampleX[Room];
    float m_sampleY[Room];
    float m_sampleDrawn[Room];
    quint32 m_sampleDirection[Room]; // its segment's, as the two high bytes of the sample
    quint32 m_packed[Room]; // the finished samples, x, y, dx and dy from the low byte up
};

template<typename Coordinate>
void GlyphShape::readPoints(const PackedGlyph &glyph, int count)
{
    // From the centre of the box: a coordinate less the box's left is an integer of at most
    // 32 bits, the centre an integer or a half, so the difference is exact in single
    // precision for any glyph of fewer than 2^23 pixels in size.
    const PackedGlyph::Box box = glyph.box();
    const float halfWidth = float(qint64(box.right) - box.left) * 0.5f;
    const float halfHeight = float(qint64(box.bottom) - box.top) * 0.5f;
    // Differences of 16-bit numbers fit an int, of 32-bit ones only a 64-bit one.
    using Difference = std::conditional_t<sizeof(Coordinate) < sizeof(int), int, qint64>;
    const Difference left = Difference(box.left);
    const Difference top = Difference(box.top);
    const char *coordinates = glyph.coordinates();
    float *x = m_x.data();
    float *y = m_y.data();
    int i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if constexpr (sizeof(Coordinate) == sizeof(qint16)) {
        // Four points at a time while four are left, each read as one 32-bit number whose
        // low half is x and high half y.
        for (; i + Width <= count; i += Width) {
            Ints points;
            std::memcpy(&points, coordinates + sizeof(Coordinate) * size_t(2 * i), sizeof(points));
            const Ints xs = ((points & 0xffff) ^ 0x8000) - 0x8000;
            const Ints ys = points >> 16;
            store(x + i, __builtin_convertvector(xs - left, Floats) - halfWidth);
            store(y + i, __builtin_convertvector(ys - top, Floats) - halfHeight);
        }
    }
#endif
    for (; i < count; ++i) {
        Coordinate px;
        Coordinate py;
        std::memcpy(&px, coordinates + sizeof(Coordinate) * size_t(2 * i), sizeof(px));
        std::memcpy(&py, coordinates + sizeof(Coordinate) * size_t(2 * i + 1), sizeof(py));
        x[i] = float(Difference(px) - left) - halfWidth;
        y[i] = float(Difference(py) - top) - halfHeight;
    }
}

// The path, pen moves through the air included; a point without a connection bit is not
// joined to the one before, as drawing treats it. Points that repeat the one before add
// nothing, so the path starts at the first point whatever follows it: segments of no
// length are dropped, which few glyphs have.
void GlyphShape::makeSegments(const PackedGlyph &glyph, int pointCount)
{
    const int segmentCount = pointCount - 1;
    const float *x = m_x.data();
    const float *y = m_y.data();
    float *unitX = m_unitX.data();
    float *unitY = m_unitY.data();
    float *lengths = m_length.data();
    int empty = 0;
    for (int i = 0; i < segmentCount; ++i) {
        const float dx = x[i + 1] - x[i];
        const float dy = y[i + 1] - y[i];
        const float length = std::sqrt(dx * dx + dy * dy);
        // Not finite for a segment of no length, which is dropped below.
        const float inverse = 1.0f / length;
        unitX[i] = dx * inverse;
        unitY[i] = dy * inverse;
        lengths[i] = length;
        empty += int(length == 0.0f);
    }
    // Whether each point is joined to the one before, eight points a byte: not beyond the
    // bits. A segment is drawn where its end point is joined.
    const int connected = int(std::min<qsizetype>(glyph.bitCount(), pointCount));
    const auto *bits = reinterpret_cast<const uchar *>(glyph.bits());
    float *joined = m_joined.data();
    const Ints low = { 1, 2, 4, 8 };
    const Ints high = { 16, 32, 64, 128 };
    for (int b = 0; b < (connected + 7) / 8; ++b) {
        const Ints byte = Ints {} + bits[b];
        store(joined + 8 * b, masked((byte & low) == low, splat(1.0f)));
        store(joined + 8 * b + Width, masked((byte & high) == high, splat(1.0f)));
    }
    std::fill(joined + connected, joined + pointCount, 0.0f);
    if (empty > 0) {
        // Moved down in place: the kept segment written at k comes from k or later.
        float *startX = m_x.data();
        float *startY = m_y.data();
        int kept = 0;
        for (int i = 0; i < segmentCount; ++i) {
            if (lengths[i] > 0) {
                startX[kept] = startX[i];
                startY[kept] = startY[i];
                unitX[kept] = unitX[i];
                unitY[kept] = unitY[i];
                lengths[kept] = lengths[i];
                joined[kept + 1] = joined[i + 1];
                ++kept;
            }
        }
        m_segmentCount = kept;
    } else {
        m_segmentCount = segmentCount;
    }
    float walked = 0;
    float *start = m_start.data();
    for (int i = 0; i < m_segmentCount; ++i) {
        start[i] = walked;
        walked += lengths[i];
    }
    m_totalLength = walked;
}

int GlyphShape::measure(const TavroChar &character)
{
    // Read where the glyph is stored: points() and connections() would build a list each.
    const PackedGlyph glyph = character.glyph();
    const qsizetype pointCount = glyph.pointCount();
    if (character.kind() != TavroChar::Stroke || pointCount == 0) {
        return 0;
    }
    if (m_x.size() < size_t(pointCount)) {
        for (auto *column : { &m_x, &m_y, &m_length }) {
            column->resize(size_t(pointCount));
        }
        // Read four at a time.
        for (auto *column : { &m_unitX, &m_unitY, &m_start }) {
            column->resize(size_t(pointCount) + Width);
        }
        m_direction.resize(size_t(pointCount) + Width);
        m_joined.resize(size_t(pointCount) + 8);
        m_firstSample.resize(size_t(pointCount) + Width);
    }
    if (glyph.isWide()) {
        readPoints<qint32>(glyph, int(pointCount));
    } else {
        readPoints<qint16>(glyph, int(pointCount));
    }
    makeSegments(glyph, int(pointCount));

    const PackedGlyph::Box box = glyph.box();
    const double boxWidth = double(box.right) - box.left;
    const double boxHeight = double(box.bottom) - box.top;
    m_height = float(std::max(1.0, boxHeight + 1));
    const double lengthScale = std::max({ boxHeight, boxWidth * LeastRelativeSpread, 1.0 });
    m_count = std::clamp(roundedUp(m_totalLength / lengthScale * SamplesPerHeight),
                         GlyphFeatures::MinimumSamples, GlyphFeatures::MaximumSamples);
    return m_count;
}

// Equal steps along the path; each sample takes the direction of its segment. A sample at
// `along` lies on the last segment that starts before it (the first one where it falls on a
// joint). Each segment writes whole blocks of samples from its first one on, one block for
// most: what it writes beyond its last sample, the segments after it write again, so the
// samples are walked segment by segment without a branch for each sample.
void GlyphShape::resample()
{
    const int count = m_count;
    const int segmentCount = m_segmentCount;
    const float totalLength = m_totalLength;
    const float step = totalLength / float(count - 1);
    const auto along = [step, totalLength](Ints k) {
        return smaller(__builtin_convertvector(k, Floats) * step, splat(totalLength));
    };
    const float *start = m_start.data();
    int *first = m_firstSample.data();
    const float inverseStep = 1.0f / step;
    // The first sample beyond each segment's start, four segments at a time: estimated, then
    // settled exactly. The estimate is off by one at most (rounding moves a sample by far less
    // than a step), so one look on either side settles it. A true comparison is -1.
    for (int i = 0; i < segmentCount; i += Width) {
        const Floats startsAt = load(start + i);
        // Bounded first, for the lanes beyond the last segment too.
        const Floats estimate = smaller(startsAt * inverseStep, splat(float(count)));
        Ints k = __builtin_convertvector(estimate, Ints) + 1;
        k = k < count ? k : Ints {} + count;
        k -= (k < count) & (along(k) <= startsAt);
        k += along(k - 1) > startsAt;
        std::memcpy(first + i, &k, sizeof(k));
    }
    first[0] = 0;
    first[segmentCount] = count;

    const float *x = m_x.data();
    const float *y = m_y.data();
    const float *unitX = m_unitX.data();
    const float *unitY = m_unitY.data();
    const float *joined = m_joined.data();
    float *sampleX = m_sampleX;
    float *sampleY = m_sampleY;
    float *sampleDrawn = m_sampleDrawn;
    for (int i = 0; i < segmentCount; ++i) {
        const float fromX = x[i];
        const float fromY = y[i];
        const float alongX = unitX[i];
        const float alongY = unitY[i];
        const float startsAt = start[i];
        const float isDrawn = joined[i + 1];
        int k = first[i];
        do {
            const Floats t = smaller(numbers(k) * step, splat(totalLength)) - startsAt;
            store(sampleX + k, fromX + t * alongX);
            store(sampleY + k, fromY + t * alongY);
            store(sampleDrawn + k, splat(isDrawn));
            k += Width;
        } while (k < first[i + 1]);
    }
    // The padding that the sums and the steps read.
    for (float *column : { sampleX, sampleY, sampleDrawn }) {
        std::fill(column + count, column + padded(count) + 1, 0.0f);
    }
}

float GlyphShape::normalise(InkSample *samples)
{
    const int count = m_count;
    if (m_segmentCount == 0) {
        // A dot: every sample at the centre, going nowhere.
        std::fill(samples, samples + count, InkSample());
        return 0;
    }
    resample();
    const int blocks = padded(count);
    const float *sampleX = m_sampleX;
    const float *sampleY = m_sampleY;

    // Centre of mass and spreads of the path. A word (a glyph much wider than high) is
    // first turned so that its ink runs level; then the slant of its steep strokes is taken
    // out. Both are measured on the path itself, so the same word gives the same shape at
    // any slant and small turn it was written at. The padding adds nothing to the sums.
    Floats laneX = {};
    Floats laneY = {};
    Floats laneXX = {};
    Floats laneYY = {};
    Floats laneXY = {};
    for (int k = 0; k < blocks; k += Width) {
        const Floats x = load(sampleX + k);
        const Floats y = load(sampleY + k);
        laneX += x;
        laneY += y;
        laneXX += x * x;
        laneYY += y * y;
        laneXY += x * y;
    }
    const float sumX = sum(laneX);
    const float sumY = sum(laneY);
    const float sumXX = sum(laneXX);
    const float sumYY = sum(laneYY);
    const float sumXY = sum(laneXY);
    const float inverseCount = 1.0f / float(count);
    const float meanX = sumX * inverseCount;
    const float meanY = sumY * inverseCount;
    const float sxx = std::max(0.0f, sumXX * inverseCount - meanX * meanX);
    const float syy = std::max(0.0f, sumYY * inverseCount - meanY * meanY);
    const float sxy = sumXY * inverseCount - meanX * meanY;
    // Only a glyph more than one and a half times as wide as high is levelled: the others
    // spare the square root and the divisions.
    float tilt = 0;
    if (syy > 0 && sxx > 2.25f * syy) {
        const float levelling = std::clamp((std::sqrt(sxx / syy) - 1.5f) / 1.5f, 0.0f, 1.0f);
        tilt = levelling * std::clamp(sxy / sxx, -0.3f, 0.3f);
    }

    // The steps from each sample to the next; those from the last one on weigh nothing.
    const int steps = count - 1;
    const float *sampleDrawn = m_sampleDrawn;
    Floats laneRise = {};
    Floats laneRun = {};
    for (int k = 0; k < blocks; k += Width) {
        const Floats dx = load(sampleX + k + 1) - load(sampleX + k);
        const Floats dy = load(sampleY + k + 1) - load(sampleY + k) - tilt * dx;
        // Without branches: which steps are steep is anybody's guess. A steep step rises or
        // falls, so the sign of its rise is that of dy.
        const Ints steep
            = (magnitude(dy) > SteepStroke * magnitude(dx)) & (numbers(k) < float(steps));
        const Floats weight = masked(steep, load(sampleDrawn + k));
        laneRise += weight * magnitude(dy);
        laneRun += weight * signFlipped(dx, dy);
    }
    const float steepRise = sum(laneRise);
    const float steepRun = sum(laneRun);
    const float slant
        = steepRise > 0 ? std::clamp(steepRun / steepRise, -LargestSlant, LargestSlant) : 0.0f;

    // The spreads once levelled (y' = y - tilt x) and unslanted (x' = x - slant y').
    const float levelYY = std::max(0.0f, syy - 2 * tilt * sxy + tilt * tilt * sxx);
    const float levelXY = sxy - tilt * sxx;
    const float unslantedXX = std::max(0.0f, sxx - 2 * slant * levelXY + slant * slant * levelYY);
    const float spreadX0 = std::sqrt(unslantedXX);
    const float spreadY0 = std::sqrt(levelYY);
    const float spreadY = std::max({ spreadY0, spreadX0 * LeastRelativeSpread, 1e-6f });
    const float spreadX = std::max(spreadX0, spreadY * LeastRelativeSpread);
    const float scaleY = 1.0f / spreadY;
    // The horizontal scale follows the vertical one and a little of the horizontal spread:
    // 1 / (spreadY^(1 - w) spreadX^w).
    const float aspect = std::log(spreadX / spreadY);
    const float scaleX = scaleY * std::exp(-HorizontalSpreadWeight * aspect);

    // Each segment's direction in the normalised frame, four at a time, as the two high bytes
    // of its samples.
    const float *unitX = m_unitX.data();
    const float *unitY = m_unitY.data();
    const float *joined = m_joined.data();
    quint32 *directions = m_direction.data();
    for (int i = 0; i < m_segmentCount; i += Width) {
        const Floats alongX = load(unitX + i);
        const Floats levelY = load(unitY + i) - tilt * alongX;
        const Floats dirX = (alongX - slant * levelY) * scaleX;
        const Floats dirY = levelY * scaleY;
        const Floats norm = squareRoot(dirX * dirX + dirY * dirY);
        // Full length on a trace, half in the air; nothing for a direction that vanished.
        const Floats length = float(InkSample::DirectionScale / 2) * (1.0f + load(joined + i + 1));
        const Floats scale
            = masked(norm > 0, length / larger(norm, splat(std::numeric_limits<float>::min())));
        const Ints direction = quantised(dirX, scale) << 16 | quantised(dirY, scale) << 24;
        std::memcpy(directions + i, &direction, sizeof(direction));
    }
    // Each segment's direction into its samples, block by block as resample() wrote them.
    const int *first = m_firstSample.data();
    quint32 *sampleDirection = m_sampleDirection;
    for (int i = 0; i < m_segmentCount; ++i) {
        const Ints direction = Ints {} + qint32(directions[i]);
        int k = first[i];
        do {
            std::memcpy(sampleDirection + k, &direction, sizeof(direction));
            k += Width;
        } while (k < first[i + 1]);
    }
    // Each sample in the normalised frame, with its segment's direction.
    const float positionScaleX = scaleX * InkSample::PositionScale;
    const float positionScaleY = scaleY * InkSample::PositionScale;
    quint32 *packedSamples = m_packed;
    for (int k = 0; k < blocks; k += Width) {
        const Floats x = load(sampleX + k) - meanX;
        const Floats y = load(sampleY + k) - meanY;
        const Floats levelY = y - tilt * x;
        const Ints qx = quantised(x - slant * levelY, splat(positionScaleX));
        const Ints qy = quantised(levelY, splat(positionScaleY));
        Ints packed;
        std::memcpy(&packed, sampleDirection + k, sizeof(packed));
        packed |= qx | qy << 8;
        std::memcpy(packedSamples + k, &packed, sizeof(packed));
    }
    // In InkSample's order whatever the byte order of the machine.
    static_assert(sizeof(InkSample) == sizeof(quint32));
    qToLittleEndian<quint32>(packedSamples, count, samples);
    return aspect;
}

} // namespace

GlyphFeatures::GlyphFeatures(const TavroChar &character, InkSamplePool &pool)
{
    GlyphShape &shape = GlyphShape::forThisThread();
    const int count = shape.measure(character);
    if (count == 0) {
        return;
    }
    InkSample *samples = pool.make(count);
    m_samples = samples;
    m_count = count;
    m_height = shape.height();
    m_aspect = shape.normalise(samples);
}
