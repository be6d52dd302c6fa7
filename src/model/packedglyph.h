#ifndef PACKEDGLYPH_H
#define PACKEDGLYPH_H

#include <QPoint>
#include <QtGlobal>

#include <cstring>

// The bytes of one glyph in a GlyphBlock: its box, its point and connection counts, its
// points and its connection bits, in one of two widths. Narrow, every number is 16 bits (a
// glyph whose coordinates and counts all fit, as written ones do); wide, 32 bits. Nothing
// in an entry is ever changed once it is written.
//
//   box: left, top, right, bottom (all 0 without points) | point count | bit count
//   points: x, y for each | bits: (bit count + 7) / 8 bytes, bit i in byte i / 8 at i % 8
class PackedGlyph
{
public:
    // The smallest and largest coordinates of the points.
    struct Box
    {
        qint32 left = 0;
        qint32 top = 0;
        qint32 right = 0;
        qint32 bottom = 0;
    };

    PackedGlyph() = default;
    PackedGlyph(const char *entry, bool wide)
        : m_entry(entry)
        , m_wide(wide)
    {
    }

    bool isNull() const { return m_entry == nullptr; }
    // Where the entry is stored: the same for every copy of one character's glyph.
    const char *entry() const { return m_entry; }

    Box box() const
    {
        if (m_entry == nullptr) {
            return {};
        }
        return { number(0), number(1), number(2), number(3) };
    }
    qsizetype pointCount() const { return m_entry == nullptr ? 0 : count(4); }
    qsizetype bitCount() const { return m_entry == nullptr ? 0 : count(5); }
    QPoint point(qsizetype i) const
    {
        return QPoint(number(HeaderNumbers + 2 * i), number(HeaderNumbers + 2 * i + 1));
    }
    // Whether the entry's numbers are 32 bits rather than 16.
    bool isWide() const { return m_wide; }
    // The points as stored, x then y for each, every number of the entry's width: for a
    // reader that takes them all at once rather than point() by point().
    const char *coordinates() const { return m_entry + HeaderNumbers * numberSize(m_wide); }
    // bitCount() bits, the unused ones of the last byte clear.
    const char *bits() const
    {
        return m_entry + (HeaderNumbers + 2 * pointCount()) * numberSize(m_wide);
    }
    bool testBit(qsizetype i) const { return (uchar(bits()[i / 8]) >> (i % 8)) & 1u; }

    // Whether points of this box and these counts fit the narrow width.
    static bool fitsNarrow(const Box &box, qsizetype points, qsizetype bits)
    {
        const auto fits = [](qint64 v) { return v >= -32768 && v <= 32767; };
        return fits(box.left) && fits(box.top) && fits(box.right) && fits(box.bottom)
            && points <= 65535 && bits <= 65535;
    }
    static qsizetype entryBytes(qsizetype points, qsizetype bits, bool wide)
    {
        return (HeaderNumbers + 2 * points) * numberSize(wide) + (bits + 7) / 8;
    }
    static Box boxOf(const QPoint *points, qsizetype n);
    // The same for points as a page file holds them: x and y of each as 4-byte big-endian
    // ints, 8n bytes.
    static Box boxOfFileBytes(const char *points, qsizetype n);

    // Writes the entry for these points and bits (bitCount bits in QBitArray's order) to
    // `entry`, which holds entryBytes() bytes.
    static void write(char *entry, bool wide, const Box &box, const QPoint *points, qsizetype n,
                      const char *bits, qsizetype bitCount);
    // The same from points as a page file holds them (see boxOfFileBytes()).
    static void writeFromFileBytes(char *entry, bool wide, const Box &box, const char *points,
                                   qsizetype n, const char *bits, qsizetype bitCount);

private:
    static constexpr qsizetype HeaderNumbers = 6;
    static constexpr qsizetype numberSize(bool wide) { return wide ? 4 : 2; }

    qint32 number(qsizetype i) const
    {
        if (m_wide) {
            qint32 value;
            std::memcpy(&value, m_entry + 4 * i, 4);
            return value;
        }
        qint16 value;
        std::memcpy(&value, m_entry + 2 * i, 2);
        return value;
    }

    qsizetype count(qsizetype i) const
    {
        if (m_wide) {
            quint32 value;
            std::memcpy(&value, m_entry + 4 * i, 4);
            return value;
        }
        quint16 value;
        std::memcpy(&value, m_entry + 2 * i, 2);
        return value;
    }

    const char *m_entry = nullptr;
    bool m_wide = false;
};

#endif // PACKEDGLYPH_H
