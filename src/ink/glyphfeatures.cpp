#include "glyphfeatures.h"

#include "tavrochar.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Samples per box height of path: a letter's worth of ink takes about three dozen.
const double SamplesPerHeight = 12.0;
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
    PathPoint to;
    double length = 0;
    bool inAir = false;
};

qint8 quantise(double value, int scale)
{
    return qint8(std::clamp(std::lround(value * scale), -127L, 127L));
}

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
    std::vector<Segment> segments;
    segments.reserve(size_t(points.size()));
    double totalLength = 0;
    double left = points.constFirst().x();
    double right = left;
    double top = points.constFirst().y();
    double bottom = top;
    for (qsizetype i = 1; i < points.size(); ++i) {
        Segment segment;
        segment.from = { double(points.at(i - 1).x()), double(points.at(i - 1).y()) };
        segment.to = { double(points.at(i).x()), double(points.at(i).y()) };
        segment.length = std::hypot(segment.to.x - segment.from.x, segment.to.y - segment.from.y);
        segment.inAir = !(i < connections.size() && connections.testBit(i));
        left = std::min(left, segment.to.x);
        right = std::max(right, segment.to.x);
        top = std::min(top, segment.to.y);
        bottom = std::max(bottom, segment.to.y);
        if (segment.length > 0) {
            totalLength += segment.length;
            segments.push_back(segment);
        }
    }
    m_height = float(std::max(1.0, bottom - top + 1));

    const double boxHeight = std::max({ bottom - top, (right - left) * LeastRelativeSpread, 1.0 });
    const int count = std::clamp(int(std::lround(totalLength / boxHeight * SamplesPerHeight)),
                                 MinimumSamples, MaximumSamples);
    m_samples.resize(static_cast<size_t>(count));
    if (segments.empty()) {
        // A dot: every sample at the centre, going nowhere.
        return;
    }

    // Equal steps along the path; each sample takes the direction of its segment.
    std::vector<PathPoint> positions(static_cast<size_t>(count));
    std::vector<PathPoint> directions(static_cast<size_t>(count));
    std::vector<bool> inAir(static_cast<size_t>(count));
    const double step = totalLength / (count - 1);
    size_t segment = 0;
    double walked = 0; // path length before the current segment
    for (int k = 0; k < count; ++k) {
        const double at = std::min(k * step, totalLength);
        while (segment + 1 < segments.size() && walked + segments[segment].length < at) {
            walked += segments[segment].length;
            ++segment;
        }
        const Segment &s = segments[segment];
        const double t = std::clamp((at - walked) / s.length, 0.0, 1.0);
        positions[size_t(k)]
            = { s.from.x + t * (s.to.x - s.from.x), s.from.y + t * (s.to.y - s.from.y) };
        directions[size_t(k)] = { (s.to.x - s.from.x) / s.length, (s.to.y - s.from.y) / s.length };
        inAir[size_t(k)] = s.inAir;
    }

    // Centre of mass and spreads of the path. A word (a glyph much wider than high) is
    // first turned so that its ink runs level; then the slant of its steep strokes is taken
    // out. Both are measured on the path itself, so the same word gives the same shape at
    // any slant and small turn it was written at.
    double meanX = 0;
    double meanY = 0;
    for (const PathPoint &p : positions) {
        meanX += p.x;
        meanY += p.y;
    }
    meanX /= count;
    meanY /= count;
    const auto moments = [&](double &sxx, double &syy, double &sxy) {
        sxx = syy = sxy = 0;
        for (const PathPoint &p : positions) {
            const double x = p.x - meanX;
            const double y = p.y - meanY;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
        }
        sxx /= count;
        syy /= count;
        sxy /= count;
    };
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    moments(sxx, syy, sxy);
    const double wideness = syy > 0 ? std::sqrt(sxx / syy) : 0.0;
    const double levelling = std::clamp((wideness - 1.5) / 1.5, 0.0, 1.0);
    const double tilt = sxx > 0 ? levelling * std::clamp(sxy / sxx, -0.3, 0.3) : 0.0;
    const auto transform = [&](PathPoint &p, bool isPosition) {
        const double x = isPosition ? p.x - meanX : p.x;
        const double y = isPosition ? p.y - meanY : p.y;
        p = { x, y - tilt * x };
    };
    for (PathPoint &p : positions) {
        transform(p, true);
    }
    for (PathPoint &d : directions) {
        transform(d, false);
    }
    meanX = meanY = 0;
    double steepRise = 0;
    double steepRun = 0;
    for (int k = 1; k < count; ++k) {
        if (inAir[size_t(k - 1)]) {
            continue;
        }
        const double dx = positions[size_t(k)].x - positions[size_t(k - 1)].x;
        const double dy = positions[size_t(k)].y - positions[size_t(k - 1)].y;
        if (std::abs(dy) > SteepStroke * std::abs(dx)) {
            steepRise += std::abs(dy);
            steepRun += dy < 0 ? -dx : dx;
        }
    }
    const double slant
        = steepRise > 0 ? std::clamp(steepRun / steepRise, -LargestSlant, LargestSlant) : 0.0;
    moments(sxx, syy, sxy);
    const double unslantedXX = std::max(0.0, sxx - 2 * slant * sxy + slant * slant * syy);
    const double spreadX0 = std::sqrt(unslantedXX);
    const double spreadY0 = std::sqrt(syy);
    const double spreadY = std::max({ spreadY0, spreadX0 * LeastRelativeSpread, 1e-6 });
    const double spreadX = std::max(spreadX0, spreadY * LeastRelativeSpread);
    const double scaleY = 1.0 / spreadY;
    const double scaleX = 1.0
        / (std::pow(spreadY, 1 - HorizontalSpreadWeight)
           * std::pow(spreadX, HorizontalSpreadWeight));
    m_aspect = float(std::log(spreadX / spreadY));

    for (int k = 0; k < count; ++k) {
        const PathPoint &p = positions[size_t(k)];
        const double y = p.y;
        const double x = p.x - slant * y;
        const PathPoint &d = directions[size_t(k)];
        double dirX = (d.x - slant * d.y) * scaleX;
        double dirY = d.y * scaleY;
        const double norm = std::hypot(dirX, dirY);
        const int directionScale
            = inAir[size_t(k)] ? InkSample::DirectionScale / 2 : InkSample::DirectionScale;
        if (norm > 0) {
            dirX /= norm;
            dirY /= norm;
        }
        InkSample &sample = m_samples[size_t(k)];
        sample.x = quantise(x * scaleX, InkSample::PositionScale);
        sample.y = quantise(y * scaleY, InkSample::PositionScale);
        sample.dx = quantise(dirX, directionScale);
        sample.dy = quantise(dirY, directionScale);
    }
}
