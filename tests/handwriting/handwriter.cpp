/*
 * Turns a word into the glyphs one synthetic writer would leave on the surface. Two kinds of
 * chance are kept apart: what belongs to the writer (habits and the bend of a letter) comes from
 * generators that never see the instance's seed, while what differs from glyph to glyph is drawn
 * from m_random, so the order of those draws decides the result. write() lays the bent letters out
 * in font units and groups them into glyphs; capture() makes pen events in pixels of a glyph's
 * traces and thins them to the points and connection bits of a TavroChar.
 */
#include "handwriter.h"

#include <QHash>
#include <QMutex>
#include <QtMath>

#include <cmath>

namespace {

struct Face
{
    const char *font;
    Handwriter::Hand hand;
};

// The writers' fonts, in turn.
const Face Faces[] = {
    { "scripts", Handwriter::Hand::Cursive }, { "futural", Handwriter::Hand::Print },
    { "cursive", Handwriter::Hand::Cursive }, { "rowmans", Handwriter::Hand::Print },
    { "scriptc", Handwriter::Hand::Cursive }, { "timesr", Handwriter::Hand::Print },
};

// A font file is read once and then shared between writers. The entry is a reference into the
// hash, which a later insertion may move, so it is used only under the lock. A font that could not
// be read is kept too and not tried again.
std::shared_ptr<HersheyFont> font(const char *name)
{
    static QHash<QString, std::shared_ptr<HersheyFont>> fonts;
    static QMutex guard;
    QMutexLocker lock(&guard);
    std::shared_ptr<HersheyFont> &entry = fonts[QLatin1String(name)];
    if (!entry) {
        entry = std::make_shared<HersheyFont>(QLatin1String(name));
    }
    return entry;
}

// A fixed 2 × 2 matrix near the identity for this writer's way with letter c.
struct Bend
{
    double xx = 1, xy = 0, yx = 0, yy = 1;
    double waveX = 0, waveY = 0, phase = 0;
};

// The seed is made of writer and letter alone, so a letter is bent alike in every instance of a
// writer. The fields take their numbers in this order; moving a line would change every writer's
// hand.
Bend bendOf(int writer, QChar c)
{
    std::mt19937 random(quint32(writer * 7919 + c.unicode() * 104729 + 17));
    std::uniform_real_distribution<double> u(-1, 1);
    Bend bend;
    bend.xx = 1 + 0.08 * u(random);
    bend.yy = 1 + 0.08 * u(random);
    bend.xy = 0.08 * u(random);
    bend.yx = 0.04 * u(random);
    bend.waveX = 0.6 * u(random);
    bend.waveY = 0.6 * u(random);
    bend.phase = 3 * u(random);
    return bend;
}

} // namespace

Handwriter::Handwriter(int writer, double variation, quint32 seed)
    : m_writer(writer)
    , m_variation(variation)
    , m_random(seed * 2654435761u + quint32(writer))
{
    // Writer 7 gets Faces[1] and writes print; writer 6 shares writer 0's font but has habits of
    // its own. The number must not be negative, as its remainder could then index before the
    // array.
    const Face &face = Faces[writer % int(std::size(Faces))];
    m_font = font(face.font);
    m_hand = face.hand;
    std::mt19937 habits(quint32(writer + 1) * 40503u);
    std::uniform_real_distribution<double> u(0, 1);
    // With u from 0 to 1 the slant is -0.1 … 0.35, the unit 4 … 8 pixels, the spacing 0.9 … 1.2
    // and the thinning distance 20 … 119, the last until setThinningDistance() replaces it.
    m_slant = -0.1 + 0.45 * u(habits);
    m_unit = 4 + 4 * u(habits);
    m_spacing = 0.9 + 0.3 * u(habits);
    m_thinning = 20 + int(100 * u(habits));
}

// Each call moves m_random on, so adding, dropping or moving one changes what the instance writes
// afterwards. The range must not be negative; 0 gives 0.
double Handwriter::uniform(double range)
{
    return std::uniform_real_distribution<double>(-range, range)(m_random);
}

// Letter c at x, bent the writer's way, in font units.
QList<QList<QPointF>> Handwriter::letterTraces(QChar c, double x) const
{
    const Bend bend = bendOf(m_writer, c);
    QList<QList<QPointF>> traces = m_font->letter(c).traces;
    // Writing through these references detaches the copy, so the shared font keeps its letters.
    // The bend works on the letter's own coordinates and x is added unbent: a letter has the same
    // shape wherever it stands in the word.
    for (QList<QPointF> &trace : traces) {
        for (QPointF &p : trace) {
            const double px = p.x();
            const double py = p.y();
            p = QPointF(x + bend.xx * px + bend.xy * py
                            + bend.waveX * std::sin(py / 4 + bend.phase),
                        bend.yx * px + bend.yy * py + bend.waveY * std::sin(px / 4 + bend.phase));
        }
    }
    return traces;
}

QList<TavroChar> Handwriter::write(const QString &word)
{
    QList<QList<QList<QPointF>>> glyphs; // traces of each glyph, in font units
    const double spacing = m_spacing * (1 + uniform(0.08 * m_variation));
    double x = 0;
    for (const QChar c : word) {
        QList<QList<QPointF>> traces = letterTraces(c, m_hand == Hand::Cursive ? x : 0);
        if (m_hand == Hand::Print || glyphs.isEmpty()) {
            glyphs.append(traces);
        } else {
            // Joined to the letter before where the font's strokes meet.
            QList<QList<QPointF>> &word = glyphs.last();
            // Either is empty for a character without strokes, such as a space. At spacing 1 a gap
            // of (3, 2), about 3.6 units, lets the pen run on into the new letter; (4, 1), about
            // 4.1, lifts it.
            if (!traces.isEmpty() && !word.isEmpty()) {
                const QPointF gap = traces.constFirst().constFirst() - word.constLast().constLast();
                if (std::hypot(gap.x(), gap.y()) < 4 * spacing) {
                    word.last().append(traces.takeFirst());
                }
            }
            word.append(traces);
        }
        x += m_font->letter(c).advance * spacing;
    }

    QList<TavroChar> characters;
    for (const QList<QList<QPointF>> &traces : std::as_const(glyphs)) {
        characters.append(capture(traces));
    }
    return characters;
}

// The glyph as the surface stores it, written with this instance's variation.
TavroChar Handwriter::capture(const QList<QList<QPointF>> &traces)
{
    const double v = m_variation;
    const double size = m_unit * m_scale * (1 + uniform(0.1 * v));
    const double slant = m_slant + uniform(0.12 * v);
    const double angle = qDegreesToRadians(uniform(3.0 * v));
    const double wobble = 0.35 * v;
    const double wobblePeriod = 10 + 10 * (uniform(1) + 1) / 2;
    const double wobblePhaseX = uniform(M_PI);
    const double wobblePhaseY = uniform(M_PI);
    // uniform(1) lies in -1 … 1, so about a fifth of the glyphs get a lift at variation 1 (below
    // -0.6), two fifths at 2 and none at 0.
    const bool liftsPen = uniform(1) < -1 + 0.4 * v;
    // Without a set origin, x is 40 … 340 and y 0.35 … 0.65 of the height, 210 … 390 for 600. A
    // set origin leaves two numbers undrawn, so later draws differ.
    const QPointF origin = m_origin.x() >= 0
        ? QPointF(m_origin)
        : QPointF(40 + (uniform(1) + 1) * 150, m_surfaceHeight * (0.5 + uniform(0.15)));

    // Dense traces in surface pixels: a pen event every few pixels.
    QList<QList<QPoint>> events;
    // Path length in font units, carried from trace to trace so that the wobble runs on through
    // the glyph.
    double walked = 0;
    for (const QList<QPointF> &trace : traces) {
        QList<QPoint> pen;
        for (qsizetype i = 0; i < trace.size(); ++i) {
            const QPointF from = i == 0 ? trace.at(0) : trace.at(i - 1);
            const QPointF to = trace.at(i);
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            // 10 units at size 6 are 60 pixels: 15 steps of 4. At least one step keeps the
            // division below from zero. A trace's first point is a segment to itself and gives two
            // equal events; later segments skip s = 0, where the one before ended.
            const int steps = std::max(1, int(length * size / 4));
            for (int s = i == 0 ? 0 : 1; s <= steps; ++s) {
                const QPointF p = from + (to - from) * (double(s) / steps);
                const double along = walked + length * s / steps;
                const double wx
                    = p.x() + wobble * std::sin(along / wobblePeriod * 2 * M_PI + wobblePhaseX);
                const double wy
                    = p.y() + wobble * std::sin(along / wobblePeriod * 2 * M_PI + wobblePhaseY);
                // y points down, so a positive slant moves what is above the baseline to the
                // right: 0.2 at y = -10 gives 2 units.
                const double sx = wx - slant * wy;
                const double rx = std::cos(angle) * sx - std::sin(angle) * wy;
                const double ry = std::sin(angle) * sx + std::cos(angle) * wy;
                pen.append((origin + QPointF(rx, ry) * size).toPoint());
            }
            walked += length;
        }
        if (!pen.isEmpty()) {
            events.append(pen);
        }
    }
    if (liftsPen && !events.isEmpty()) {
        // The pen leaves the surface for a moment in the middle of the longest trace.
        qsizetype longest = 0;
        for (qsizetype i = 1; i < events.size(); ++i) {
            if (events.at(i).size() > events.at(longest).size()) {
                longest = i;
            }
        }
        QList<QPoint> &trace = events[longest];
        // From 6 events on, each part keeps at least a third: 30 events are cut at 10 … 20. The
        // rest is copied before the trace is shortened, and inserted last, since inserting may
        // move the lists and leave the reference dangling.
        if (trace.size() >= 6) {
            const qsizetype cut = trace.size() / 3
                + std::uniform_int_distribution<qsizetype>(0, trace.size() / 3)(m_random);
            QList<QPoint> rest = trace.mid(cut);
            trace.resize(cut);
            events.insert(longest + 1, rest);
        }
    }

    // The surface's thinning: every turn of an axis, else a point per thinning distance.
    QPolygon points;
    // One bit for each point: set if it is joined to the point before, clear where the pen came
    // down.
    QBitArray connections;
    const auto store = [&](const QPoint &p, bool joined) {
        points.append(p);
        connections.resize(points.size());
        connections.setBit(points.size() - 1, joined);
    };
    // A step out of rest counts as a turn, coming to rest does not: 0 to 3 and 3 to -2 are turns,
    // 3 to 0 is none.
    const auto turns = [](int newStep, int oldStep) {
        return (newStep < 0 && oldStep >= 0) || (newStep > 0 && oldStep <= 0);
    };
    for (const QList<QPoint> &trace : std::as_const(events)) {
        QPoint penPoint = trace.constFirst();
        QPoint previous = penPoint;
        store(penPoint, false);
        // The last event is left to the store() after the loop, which keeps it however near the
        // point before is.
        for (qsizetype i = 1; i + 1 < trace.size(); ++i) {
            const QPoint p = trace.at(i);
            const QPoint newStep = p - penPoint;
            const QPoint oldStep = penPoint - previous;
            const QPoint last = points.constLast();
            // Measured along the axes: 40 right and 20 down make 60.
            const int distance = std::abs(p.x() - last.x()) + std::abs(p.y() - last.y());
            if (turns(newStep.x(), oldStep.x()) || turns(newStep.y(), oldStep.y())
                || distance >= m_thinning) {
                store(p, true);
            }
            previous = penPoint;
            penPoint = p;
        }
        store(trace.constLast(), true);
    }
    TavroChar glyph(m_surfaceHeight / 3);
    glyph.setStroke(points, connections);
    return glyph;
}
