/*
 * Fills a character with its content and reads it back: a stroke's points and bits are packed into
 * an entry of a GlyphBlock, a text goes into a TavroCharText. The setters look at the kind first,
 * so a call meant for the other kind changes nothing. Setting new content only changes what this
 * character refers to, so copies made earlier keep theirs. points() and connections() unpack
 * through glyph() on each call.
 */
#include "tavrochar.h"

#include "glyphpacker.h"

namespace {

// The extra reference taken here is never given back, so the count cannot fall to zero and no
// character deletes the object.
TavroCharText *keptForever(const QString &text)
{
    auto *kept = new TavroCharText(text);
    kept->ref.ref();
    return kept;
}

// One text object for each of the texts nearly every text character holds; never freed, so
// characters in static storage may hold them too. Null for any other text.
QExplicitlySharedDataPointer<TavroCharText> commonText(const QString &text)
{
    static TavroCharText *const space = keptForever(QStringLiteral(" "));
    static TavroCharText *const lineBreak = keptForever(QStringLiteral("\n"));
    static TavroCharText *const endMarker = keptForever(QStringLiteral(""));
    if (text.size() == 1 && text.at(0) == QLatin1Char(' ')) {
        return QExplicitlySharedDataPointer<TavroCharText>(space);
    }
    if (text.size() == 1 && text.at(0) == QLatin1Char('\n')) {
        return QExplicitlySharedDataPointer<TavroCharText>(lineBreak);
    }
    if (text.isEmpty() && !text.isNull()) {
        return QExplicitlySharedDataPointer<TavroCharText>(endMarker);
    }
    return {};
}

} // namespace

TavroChar::TavroChar(int referenceHeight)
    : m_referenceHeight(referenceHeight)
    , m_kind(Stroke)
{
}

TavroChar::TavroChar(const QString &text)
    : m_kind(Text)
{
    // Works only because m_kind is already Text: setText() ignores a character of another kind.
    setText(text);
}

const QString &TavroChar::nullText()
{
    static const QString null;
    return null;
}

QPolygon TavroChar::points() const
{
    const PackedGlyph packed = glyph();
    QPolygon result(packed.pointCount());
    for (qsizetype i = 0; i < result.size(); ++i) {
        result[i] = packed.point(i);
    }
    return result;
}

QBitArray TavroChar::connections() const
{
    const PackedGlyph packed = glyph();
    if (packed.bitCount() == 0) {
        return QBitArray();
    }
    return QBitArray::fromBits(packed.bits(), packed.bitCount());
}

void TavroChar::setStroke(const QPolygon &points, const QBitArray &connections)
{
    setStroke(points.constData(), points.size(),
              PackedGlyph::boxOf(points.constData(), points.size()), connections.bits(),
              connections.size(), nullptr);
}

// box must belong to these points, since fitsNarrow() chooses the entry's number size by it.
void TavroChar::setStroke(const QPoint *points, qsizetype n, const PackedGlyph::Box &box,
                          const char *bits, qsizetype bitCount, GlyphPacker *packer,
                          qint64 fileLeft)
{
    if (m_kind != Stroke) {
        return;
    }
    // With neither points nor bits there is no entry, and glyph() gives a null PackedGlyph; bits
    // without points are still packed.
    if (n == 0 && bitCount == 0) {
        m_glyph.reset();
        m_offset = 0;
        m_wide = false;
        return;
    }
    const bool wide = !PackedGlyph::fitsNarrow(box, n, bitCount);
    const qsizetype bytes = PackedGlyph::entryBytes(n, bitCount, wide);
    GlyphPacker::Place place;
    if (packer != nullptr) {
        place = packer->place(bytes, fileLeft);
    } else {
        place.block = GlyphBlock::create(bytes);
        place.offset = place.block->reserve(bytes);
    }
    PackedGlyph::write(place.block->at(place.offset), wide, box, points, n, bits, bitCount);
    m_glyph = std::move(place.block);
    m_offset = quint32(place.offset);
    m_wide = wide;
}

// wide must be what the entry was written with, because glyph() reads its numbers by it.
void TavroChar::setPackedGlyph(QExplicitlySharedDataPointer<GlyphBlock> block, qsizetype offset,
                               bool wide)
{
    if (m_kind != Stroke) {
        return;
    }
    m_glyph = std::move(block);
    m_offset = quint32(offset);
    m_wide = wide;
}

void TavroChar::setText(const QString &text)
{
    if (m_kind != Text) {
        return;
    }
    if (text.isNull()) {
        m_text.reset();
        return;
    }
    m_text = commonText(text);
    if (!m_text) {
        m_text = new TavroCharText(text);
    }
}
