#ifndef PLAINRECORD_H
#define PLAINRECORD_H

#include "glyphblock.h"
#include "packedglyph.h"
#include "pagefileformat.h"

#include <QtEndian>

namespace PageFile {

// A record laid out as every writer lays it out ('H' 'H' height 'P' points 'C' bits 'E', or
// 'S' 'T' text 'E' with an even count), whole within the bytes at hand. Such a record holds
// no damage and the general reader takes exactly its bytes, so it can be stepped over or
// read straight from the file's bytes.
struct PlainRecord
{
    qsizetype size = 0; // 0: not such a record, read it the general way
    quint32 count = 0; // points of a Stroke, bytes of a Text
    quint32 bits = 0; // connection bits of a Stroke
    // What its glyph takes packed, when it is narrow (see packedBytesOf()).
    qint64 packedBytes = 0;
};

// Called for every record by both passes, from two files: kept inline in each.
Q_ALWAYS_INLINE PlainRecord plainRecord(const char *bytes, qint64 left)
{
    if (left < 7) {
        return {};
    }
    if (bytes[0] == StrokeMarker) {
        if (bytes[1] != HeightField || bytes[6] != PointsField || left < 11) {
            return {};
        }
        const quint32 n = qFromBigEndian<quint32>(bytes + 7);
        const qint64 connections = 11 + qint64(n) * 8;
        if (connections + 5 > left || bytes[connections] != ConnectionsField) {
            return {};
        }
        const quint32 m = qFromBigEndian<quint32>(bytes + connections + 1);
        const qint64 end = connections + 5 + (qint64(m) + 7) / 8;
        if (end + 1 > left || bytes[end] != RecordEnd) {
            return {};
        }
        const bool wide = n > 65535 || m > 65535;
        const qint64 entry = n == 0 && m == 0 ? 0 : PackedGlyph::entryBytes(n, m, wide);
        constexpr qint64 Alignment = GlyphBlock::Alignment;
        return { qsizetype(end + 1), n, m, (entry + Alignment - 1) / Alignment * Alignment };
    }
    if (bytes[0] != TextMarker || bytes[1] != TextField) {
        return {};
    }
    const quint32 count = qFromBigEndian<quint32>(bytes + 2);
    const qint64 end = count == NullStringCount ? 6 : 6 + qint64(count);
    if ((count != NullStringCount && count % 2 != 0) || end + 1 > left || bytes[end] != RecordEnd) {
        return {};
    }
    return { qsizetype(end + 1), count, 0, 0 };
}

// About what the glyph of a record takes packed: exact for a narrow glyph of a plain record,
// and for any other record twice its bytes, as much as its glyph may take.
inline qint64 packedBytesOf(const PlainRecord &plain, qsizetype recordBytes)
{
    return plain.size > 0 ? plain.packedBytes : 2 * qint64(recordBytes) + GlyphBlock::Alignment;
}

} // namespace PageFile

#endif // PLAINRECORD_H
