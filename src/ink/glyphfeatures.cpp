#include "glyphfeatures.h"

#include "tavrochar.h"

#include <QtMath>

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

struct PathPoint
{
    double x = 0;
    double y = 0;
};

struct Segment
{
    PathPoint from;
    double unitX = 0; // direction, a unit vector
    double unitY = 0;
    double length = 0;
    bool inAir = false;
    qint8 directionX = 0; // the direction in the normalised frame, as samples hold it
    qint8 directionY = 0;
};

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

// Room for the path of one glyph, kept by each thread from glyph to glyph, so that a page
// of glyphs costs no allocation beside each glyph's samples.
struct Scratch
{
    std::vector<Segment> segments;
    std::vector<PathPoint> positions;
    std::vector<int> segmentOf;
};

} // namespace

GlyphFeatures::GlyphFeatures(const TavroChar &character)
{
    if (character.kind() != TavroChar::Stroke || character.points().isEmpty()) {
        return;
    }
    const QPolygon &points = character.points();
    const QBitArray &connections = character.connections();

    // The path, pen moves through the air included; a point without a connection bit is
    // not joined to the one before, as drawing treats it.
    thread_local Scratch scratch;
    std::vector<Segment> &segments = scratch.segments;
    segments.clear();
    double totalLength = 0;
    const QRect box = points.boundingRect();
    const double left = box.left();
    const double right = box.right();
    const double top = box.top();
    const double bottom = box.bottom();
    segments.reserve(size_t(points.size()));
    const QPoint *point = points.constData();
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint from = point[i - 1];
        const QPoint to = point[i];
        const double dx = double(to.x()) - from.x();
        const double dy = double(to.y()) - from.y();
        const double segmentLength = length(dx, dy);
        if (segmentLength > 0) {
            const double inverse = 1 / segmentLength;
            Segment segment;
            segment.from = { double(from.x()), double(from.y()) };
            segment.unitX = dx * inverse;
            segment.unitY = dy * inverse;
            segment.length = segmentLength;
            segment.inAir = !(i < connections.size() && connections.testBit(i));
            totalLength += segmentLength;
            segments.push_back(segment);
        }
    }
    m_height = float(std::max(1.0, bottom - top + 1));

    const double boxHeight = std::max({ bottom - top, (right - left) * LeastRelativeSpread, 1.0 });
    const int count = std::clamp(int(std::lround(totalLength / boxHeight * SamplesPerHeight)),
                                 MinimumSamples, MaximumSamples);
    m_samples = QList<InkSample>(count);
    if (segments.empty()) {
        // A dot: every sample at the centre, going nowhere.
        return;
    }

    // Equal steps along the path; each sample takes the direction of its segment. The sums
    // for the centre of mass and the spreads are taken on the way.
    std::vector<PathPoint> &positions = scratch.positions;
    std::vector<int> &segmentOf = scratch.segmentOf;
    positions.resize(size_t(count));
    segmentOf.resize(size_t(count));
    const double step = totalLength / (count - 1);
    size_t segment = 0;
    double walked = 0; // path length before the current segment
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumYY = 0;
    double sumXY = 0;
    const double originX = segments.front().from.x;
    const double originY = segments.front().from.y;
    for (int k = 0; k < count; ++k) {
        const double at = std::min(k * step, totalLength);
        while (segment + 1 < segments.size() && walked + segments[segment].length < at) {
            walked += segments[segment].length;
            ++segment;
        }
        const Segment &s = segments[segment];
        const double t = std::clamp(at - walked, 0.0, s.length);
        // Relative to the first point, so that the sums stay small wherever the glyph lies.
        const double x = s.from.x - originX + t * s.unitX;
        const double y = s.from.y - originY + t * s.unitY;
        positions[size_t(k)] = { x, y };
        segmentOf[size_t(k)] = int(segment);
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumYY += y * y;
        sumXY += x * y;
    }

    // Centre of mass and spreads of the path. A word (a glyph much wider than high) is
    // first turned so that its ink runs level; then the slant of its steep strokes is taken
    // out. Both are measured on the path itself, so the same word gives the same shape at
    // any slant and small turn it was written at.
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
        const double dx = positions[size_t(k)].x - positions[size_t(k - 1)].x;
        const double dy = positions[size_t(k)].y - positions[size_t(k - 1)].y - tilt * dx;
        // Without branches: which steps are steep is anybody's guess.
        const double steep = double(std::abs(dy) > SteepStroke * std::abs(dx))
            * double(!segments[size_t(segmentOf[size_t(k - 1)])].inAir);
        steepRise += steep * std::abs(dy);
        steepRun += steep * (dy < 0 ? -dx : dx);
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
    m_aspect = float(logSpreadX - logSpreadY);

    // Each segment's direction in the normalised frame, once.
    for (Segment &s : segments) {
        const double levelY = s.unitY - tilt * s.unitX;
        const double dirX = (s.unitX - slant * levelY) * scaleX;
        const double dirY = levelY * scaleY;
        const double norm = length(dirX, dirY);
        const int scale = s.inAir ? InkSample::DirectionScale / 2 : InkSample::DirectionScale;
        s.directionX = norm > 0 ? quantise(dirX / norm, scale) : 0;
        s.directionY = norm > 0 ? quantise(dirY / norm, scale) : 0;
    }
    InkSample *samples = m_samples.data();
    for (int k = 0; k < count; ++k) {
        const double x = positions[size_t(k)].x - meanX;
        const double y = positions[size_t(k)].y - meanY;
        const double levelY = y - tilt * x;
        const Segment &s = segments[size_t(segmentOf[size_t(k)])];
        InkSample &sample = samples[k];
        sample.x = quantise((x - slant * levelY) * scaleX, InkSample::PositionScale);
        sample.y = quantise(levelY * scaleY, InkSample::PositionScale);
        sample.dx = s.directionX;
        sample.dy = s.directionY;
    }
}
