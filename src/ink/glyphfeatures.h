#ifndef GLYPHFEATURES_H
#define GLYPHFEATURES_H

#include <QtGlobal>

class InkSamplePool;
class TavroChar;

// One point of a glyph's path after resampling, in the glyph's own normalised frame: the
// position in units of the glyph's vertical spread (InkSample::PositionScale to one unit)
// and the direction the pen moved there (InkSample::DirectionScale for a unit vector; half
// that while the pen was in the air between two traces). InkSample() is all zero; arrays of
// them are made unfilled, for the features to fill in.
struct InkSample
{
    static constexpr int PositionScale = 32;
    static constexpr int DirectionScale = 64;

    qint8 x;
    qint8 y;
    qint8 dx;
    qint8 dy;
};

Q_DECLARE_TYPEINFO(InkSample, Q_PRIMITIVE_TYPE);

// The samples of one glyph, where the features that own them keep them.
class InkSamples
{
public:
    InkSamples() = default;
    InkSamples(const InkSample *samples, qsizetype count)
        : m_samples(samples)
        , m_count(count)
    {
    }

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    const InkSample &operator[](qsizetype i) const { return m_samples[i]; }
    const InkSample &front() const { return m_samples[0]; }
    const InkSample &back() const { return m_samples[m_count - 1]; }
    const InkSample *begin() const { return m_samples; }
    const InkSample *end() const { return m_samples + m_count; }

private:
    const InkSample *m_samples = nullptr;
    qsizetype m_count = 0;
};

// What the ink matcher compares of one character, computed once when the character is
// loaded or written. A glyph's path (its traces joined by the pen's moves through the air,
// so that a trace broken by a lifted pen reads as the unbroken one) is resampled at equal
// steps, moved to its centre of mass, unslanted and scaled by its own spread. Nothing of
// it depends on where the glyph was written, on the surface's size or on the height the
// page is shown at. Characters that are no glyph (spaces, line breaks, other texts) and
// glyphs without points have no features and end every run of glyphs.
//
// The samples lie in the blocks of the pool they were made with, and the features are a
// plain record that points there: whatever keeps features keeps those blocks with them.
class GlyphFeatures
{
public:
    // Bounds of the resampled path's length, in samples.
    static constexpr int MinimumSamples = 12;
    static constexpr int MaximumSamples = 160;

    GlyphFeatures() = default;
    GlyphFeatures(const TavroChar &character, InkSamplePool &pool);

    bool isGlyph() const { return m_count > 0; }
    InkSamples samples() const { return InkSamples(m_samples, m_count); }
    // Natural log of the unslanted glyph's horizontal over its vertical spread.
    float aspect() const { return m_aspect; }
    // The glyph's box height in the pixels it was written in, at least 1: only its ratio
    // to the heights of the glyphs written beside it is compared.
    float height() const { return m_height; }

private:
    // Which moves samples between blocks.
    friend class PageFeatures;

    const InkSample *m_samples = nullptr;
    qint32 m_count = 0;
    float m_aspect = 0;
    float m_height = 1;
};

Q_DECLARE_TYPEINFO(GlyphFeatures, Q_PRIMITIVE_TYPE);

#endif // GLYPHFEATURES_H
