#ifndef TAVROCHAR_H
#define TAVROCHAR_H

#include "glyphblock.h"
#include "packedglyph.h"

#include <QBitArray>
#include <QPolygon>
#include <QString>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

class GlyphPacker;

// The text of a text character, shared by every copy; the common ones (space, line break,
// end marker) by every character that holds them.
class TavroCharText : public QSharedData
{
public:
    explicit TavroCharText(QString text)
        : text(std::move(text))
    {
    }

    const QString text;
};

// One character of a page: a handwritten glyph kept as the points the pen left, or a short
// text (space, line break, end marker). A plain value of a few words; copies share the
// glyph's packed points (see PackedGlyph) and the text.
class TavroChar
{
public:
    enum Kind {
        // What a record of unknown kind in a page file yields: no width, not drawn, not saved.
        Unknown = -1,
        Stroke = 0,
        Text = 1,
    };

    TavroChar() = default;
    explicit TavroChar(int referenceHeight);
    explicit TavroChar(const QString &text);

    int kind() const { return m_kind; }
    int referenceHeight() const { return m_referenceHeight; }
    // The glyph's points and connection bits, made afresh from the packed glyph.
    QPolygon points() const;
    QBitArray connections() const;
    // The packed glyph itself, null when it has neither points nor bits.
    PackedGlyph glyph() const
    {
        return m_glyph ? PackedGlyph(m_glyph->at(m_offset), m_wide) : PackedGlyph();
    }
    const QString &text() const { return m_text ? m_text->text : nullText(); }

    // Only the page reader sets these; neither is checked.
    void setKind(int kind) { m_kind = kind; }
    void setReferenceHeight(int height) { m_referenceHeight = height; }

    // Replace the glyph's arrays whole; no effect unless the kind is Stroke.
    void setStroke(const QPolygon &points, const QBitArray &connections);
    // The same from n points, their box (see PackedGlyph::boxOf()) and bitCount bits in
    // QBitArray's order, packed by `packer` (a page being read, whose file still holds
    // fileLeft bytes) or, when it is null, into a block of the glyph's own.
    void setStroke(const QPoint *points, qsizetype n, const PackedGlyph::Box &box, const char *bits,
                   qsizetype bitCount, GlyphPacker *packer, qint64 fileLeft = 0);
    // The glyph as already written at offset in block (see PackedGlyph::write()), for a page
    // reader that packs it straight from the file; no effect unless the kind is Stroke.
    void setPackedGlyph(QExplicitlySharedDataPointer<GlyphBlock> block, qsizetype offset,
                        bool wide);
    // Replace the text; no effect unless the kind is Text.
    void setText(const QString &text);

    bool isLineBreak() const { return m_kind == Text && text() == QLatin1String("\n"); }
    // The empty, not null, text that ends every document.
    bool isEndMarker() const { return m_kind == Text && text().isEmpty() && !text().isNull(); }

    // Advance width in pixels at character height h.
    int width(int h) const;
    // Paints the character with its left edge at column x, standing on baseline row y.
    // Stroke characters use the painter's current pen.
    void draw(QPainter *painter, int x, int y, int h) const;

private:
    static const QString &nullText();

    QExplicitlySharedDataPointer<GlyphBlock> m_glyph;
    QExplicitlySharedDataPointer<TavroCharText> m_text;
    quint32 m_offset = 0; // of the glyph's entry in m_glyph
    int m_referenceHeight = 0;
    int m_kind = Unknown;
    bool m_wide = false; // the entry's numbers are 32 bits
};

Q_DECLARE_TYPEINFO(TavroChar, Q_RELOCATABLE_TYPE);

#endif // TAVROCHAR_H
