#ifndef PAGERECORDWRITER_H
#define PAGERECORDWRITER_H

#include "pagefileformat.h"
#include "tavrochar.h"

#include <QByteArray>
#include <QtEndian>

namespace PageFile {

// Appends the bytes of records to a buffer.
class RecordWriter
{
public:
    explicit RecordWriter(QByteArray &buffer)
        : m_buffer(buffer)
    {
    }

    // Appends the character's record; a character of unknown kind has none.
    void record(const TavroChar &character)
    {
        if (character.kind() == TavroChar::Stroke) {
            byte(StrokeMarker);
            byte(HeightField);
            int32(character.referenceHeight());
            // The packed glyph is read directly: no arrays are made for the writing.
            const PackedGlyph glyph = character.glyph();
            byte(PointsField);
            points(glyph);
            byte(ConnectionsField);
            bits(glyph);
            byte(RecordEnd);
        } else if (character.kind() == TavroChar::Text) {
            byte(TextMarker);
            byte(TextField);
            string(character.text());
            byte(RecordEnd);
        }
    }

private:
    void byte(char b) { m_buffer.append(b); }

    void int32(qint32 value)
    {
        char bytes[4];
        qToBigEndian(value, bytes);
        m_buffer.append(bytes, 4);
    }

    void string(const QString &text)
    {
        if (text.isNull()) {
            int32(qint32(NullStringCount));
            return;
        }
        const qsizetype units = text.size();
        int32(qint32(units * 2));
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + units * 2);
        qToBigEndian<quint16>(text.utf16(), units, m_buffer.data() + start);
    }

    void points(const PackedGlyph &glyph)
    {
        const qsizetype n = glyph.pointCount();
        int32(qint32(n));
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + n * 8);
        char *out = m_buffer.data() + start;
        for (qsizetype i = 0; i < n; ++i, out += 8) {
            const QPoint point = glyph.point(i);
            qToBigEndian<qint32>(point.x(), out);
            qToBigEndian<qint32>(point.y(), out + 4);
        }
    }

    // Bits past the count are clear in a packed glyph, and so in the file.
    void bits(const PackedGlyph &glyph)
    {
        const qsizetype m = glyph.bitCount();
        int32(qint32(m));
        if (m > 0) {
            m_buffer.append(glyph.bits(), (m + 7) / 8);
        }
    }

    QByteArray &m_buffer;
};

} // namespace PageFile

#endif // PAGERECORDWRITER_H
