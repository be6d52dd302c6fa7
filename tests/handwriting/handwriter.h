#ifndef HANDWRITER_H
#define HANDWRITER_H

#include "hersheyfont.h"
#include "tavrochar.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>
#include <random>

// A synthetic writer for tests and tuning: writes words from a Hershey font as the writing
// surface would store them (pen events a few pixels apart, thinned to the turning points and
// one point per thinning distance), each time a little differently: size, slant, letter
// spacing, rotation, wobble along the traces, and now and then a pen lifted in the middle
// of a trace. Every writer also has a hand of their own: each letter bent in a way that is
// theirs. Cursive writers write a word as one glyph, print writers letter by letter.
class Handwriter
{
public:
    enum class Hand { Cursive, Print };

    // Careful writing varies by Careful, hasty by Hasty: twice as much.
    static constexpr double Careful = 1.0;
    static constexpr double Hasty = 2.0;

    // Writer number `writer` (their font, hand and habits follow from it), writing with
    // this much variation; `seed` picks the instances.
    Handwriter(int writer, double variation, quint32 seed);

    bool isValid() const { return m_font && m_font->isValid(); }
    Hand hand() const { return m_hand; }

    // The surface the writer writes on: its height (the glyphs' reference height is a
    // third of it), the thinning distance, and where on it and how large the writing is.
    void setSurfaceHeight(int height) { m_surfaceHeight = height; }
    void setThinningDistance(int distance) { m_thinning = distance; }
    void setOrigin(const QPoint &origin) { m_origin = origin; }
    void setScale(double scale) { m_scale = scale; }

    // One glyph for a cursive word, one per letter for a printed one.
    QList<TavroChar> write(const QString &word);

private:
    double uniform(double range); // in -range … range
    QList<QList<QPointF>> letterTraces(QChar c, double x) const;
    TavroChar capture(const QList<QList<QPointF>> &traces);

    std::shared_ptr<HersheyFont> m_font;
    Hand m_hand = Hand::Print;
    int m_writer = 0;
    double m_variation = Careful;
    std::mt19937 m_random;
    // The writer's habits.
    double m_slant = 0;
    double m_unit = 6; // pixels per font unit
    double m_spacing = 1;
    int m_surfaceHeight = 600;
    int m_thinning = 60;
    QPoint m_origin { -1, -1 }; // random when negative
    double m_scale = 1;
};

#endif // HANDWRITER_H
