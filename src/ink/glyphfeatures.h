#ifndef GLYPHFEATURES_H
#define GLYPHFEATURES_H

#include <QList>

class InkSamplePool;
class TavroChar;

// One point of a glyph's path after resampling, in the glyph's own normalised frame: the
// position in units of the glyph's vertical spread (InkSample::PositionScale to one unit)
// and the direction the pen moved there (InkSample::DirectionScale for a unit vector; half
// that while the pen was in the air between two traces).
struct InkSample
{
    static constexpr int PositionScale = 32;
    static constexpr int DirectionScale = 64;

    qint8 x = 0;
    qint8 y = 0;
    qint8 dx = 0;
    qint8 dy = 0;
};

Q_DECLARE_TYPEINFO(InkSample, Q_PRIMITIVE_TYPE);

// What the ink matcher compares of one character, computed once when the character is
// loaded or written. A glyph's path (its traces joined by the pen's moves through the air,
// so that a trace broken by a lifted pen reads as the unbroken one) is resampled at equal
// steps, moved to its centre of mass, unslanted and scaled by its own spread. Nothing of
// it depends on where the glyph was written, on the surface's size or on the height the
// page is shown at. Characters that are no glyph (spaces, line breaks, other texts) and
// glyphs without points have no features and end every run of glyphs.
class GlyphFeatures
{
public:
    // Bounds of the resampled path's length, in samples.
    static constexpr int MinimumSamples = 12;
    static constexpr int MaximumSamples = 160;

    GlyphFeatures() = default;
    explicit GlyphFeatures(const TavroChar &character);
    // The same with the samples carved out of the pool's blocks, as a page's are, instead of
    // an allocation of their own.
    GlyphFeatures(const TavroChar &character, InkSamplePool &pool);

    bool isGlyph() const { return !m_samples.isEmpty(); }
    // Shared between copies, so copying a page's features costs no more than a count.
    const QList<InkSample> &samples() const { return m_samples; }
    // Natural log of the unslanted glyph's horizontal over its vertical spread.
    float aspect() const { return m_aspect; }
    // The glyph's box height in the pixels it was written in, at least 1: only its ratio
    // to the heights of the glyphs written beside it is compared.
    float height() const { return m_height; }

private:
    QList<InkSample> m_samples;
    float m_aspect = 0;
    float m_height = 1;
};

#endif // GLYPHFEATURES_H
