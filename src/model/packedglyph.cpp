/*
 * Turns a glyph's points and connection bits into the bytes of one entry. The points come as
 * QPoints or as a page file's big-endian bytes; both ways share the same two helpers and differ
 * only in how the i-th number is fetched. The caller finds the box first, picks the width from it
 * and the counts, and provides entryBytes() of room, since nothing here checks a range or a size.
 */
#include "packedglyph.h"

#include <QtEndian>

#include <algorithm>

PackedGlyph::Box PackedGlyph::boxOf(const QPoint *points, qsizetype n)
{
    Box box;
    if (n == 0) {
        return box;
    }
    box = { points[0].x(), points[0].y(), points[0].x(), points[0].y() };
    for (qsizetype i = 1; i < n; ++i) {
        box.left = std::min(box.left, qint32(points[i].x()));
        box.right = std::max(box.right, qint32(points[i].x()));
        box.top = std::min(box.top, qint32(points[i].y()));
        box.bottom = std::max(box.bottom, qint32(points[i].y()));
    }
    return box;
}

PackedGlyph::Box PackedGlyph::boxOfFileBytes(const char *points, qsizetype n)
{
    Box box;
    if (n == 0) {
        return box;
    }
    // The file's bytes may lie at any address: qFromBigEndian() reads from unaligned memory.
    qint32 left = qFromBigEndian<qint32>(points);
    qint32 top = qFromBigEndian<qint32>(points + 4);
    qint32 right = left;
    qint32 bottom = top;
    for (qsizetype i = 1; i < n; ++i) {
        const qint32 x = qFromBigEndian<qint32>(points + 8 * i);
        const qint32 y = qFromBigEndian<qint32>(points + 8 * i + 4);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return { left, top, right, bottom };
}

namespace {

// Entries start on a 4-byte boundary, so every number of either width is aligned.
template<typename Count, typename Coordinate, typename Number>
char *writeNumbers(char *entry, const PackedGlyph::Box &box, Number number, qsizetype n,
                   qsizetype bitCount)
{
    auto *coordinates = reinterpret_cast<Coordinate *>(entry);
    // The casts check nothing: a coordinate of 40000 in a narrow entry would come back as -25536,
    // so fitsNarrow() has to hold for that width.
    coordinates[0] = Coordinate(box.left);
    coordinates[1] = Coordinate(box.top);
    coordinates[2] = Coordinate(box.right);
    coordinates[3] = Coordinate(box.bottom);
    // The counts are stored as unsigned numbers of the same width.
    auto *counts = reinterpret_cast<Count *>(coordinates + 4);
    counts[0] = Count(n);
    counts[1] = Count(bitCount);
    // The points are 2n ints, x then y: one plain loop the compiler turns into vector
    // operations.
    Coordinate *__restrict out = coordinates + 6;
    for (qsizetype i = 0; i < 2 * n; ++i) {
        out[i] = Coordinate(number(i));
    }
    // The first byte after the points, where bits() looks: a narrow entry of 3 points has (6 + 6)
    // * 2 = 24 bytes before it.
    return reinterpret_cast<char *>(out + 2 * n);
}

void writeBits(char *out, const char *bits, qsizetype bitCount)
{
    const qsizetype bytes = (bitCount + 7) / 8;
    // Without bits nothing is read or written, so `bits` may be null then.
    if (bytes > 0) {
        std::memcpy(out, bits, size_t(bytes));
        // A full last byte must skip the mask, which would be 0 and wipe it. With 11 bits the mask
        // is 7, and the second byte keeps its low 3 bits.
        if (bitCount % 8 != 0) {
            out[bytes - 1] = char(uchar(out[bytes - 1]) & ((1u << (bitCount % 8)) - 1));
        }
    }
}

} // namespace

void PackedGlyph::write(char *entry, bool wide, const Box &box, const QPoint *points, qsizetype n,
                        const char *bits, qsizetype bitCount)
{
    // QPoint holds x then y as two ints, so the points are 2n ints in storage order.
    const int *__restrict in = reinterpret_cast<const int *>(points);
    const auto number = [in](qsizetype i) { return in[i]; };
    writeBits(wide ? writeNumbers<quint32, qint32>(entry, box, number, n, bitCount)
                   : writeNumbers<quint16, qint16>(entry, box, number, n, bitCount),
              bits, bitCount);
}

void PackedGlyph::writeFromFileBytes(char *entry, bool wide, const Box &box, const char *points,
                                     qsizetype n, const char *bits, qsizetype bitCount)
{
    // Here i counts numbers, not points: the y of the second point is number 3, at byte 12.
    const auto number = [points](qsizetype i) { return qFromBigEndian<qint32>(points + 4 * i); };
    writeBits(wide ? writeNumbers<quint32, qint32>(entry, box, number, n, bitCount)
                   : writeNumbers<quint16, qint16>(entry, box, number, n, bitCount),
              bits, bitCount);
}
