// Writes the fuzzer's seed corpus into the folder given as the only argument: the worked
// page files, each record kind, fields in other orders, damaged headers and counts, and
// every truncation of the worked example. The fuzzer mutates these, so they should touch
// every branch of the reader at least once.

#include "pagecheck.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <limits>

namespace {

// Big-endian, as QDataStream writes integers by default. The explicit length of 4 keeps zero
// bytes, which a plain C string conversion would stop at.
QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// Fifteen bytes: a string length of 10, five UTF-16 units and one zero byte, the same layout
// pageFileBytes() streams out.
const QByteArray Header = QByteArray::fromHex("0000000a0054004100560052004f00");
// A text record whose string has length 0. That is an empty string, distinct from the null string
// that length 0xffffffff stands for.
const QByteArray EndMarkerRecord = QByteArray::fromHex("53540000000045");

// One stroke record between header and end marker: height 0x64 = 100, points (10, 20) and (30,
// 40), and two connection bits packed lowest first, so the byte 02 leaves bit 0 clear and sets bit
// 1. The sizes are 15 + 34 + 7 = 56 bytes, which the header edits and the cuts in main() build on.
QByteArray workedExample()
{
    return Header
        + QByteArray::fromHex("48"
                              "4800000064"
                              "5000000002"
                              "0000000a00000014"
                              "0000001e00000028"
                              "430000000202"
                              "45")
        + EndMarkerRecord;
}

TavroChar glyph(int referenceHeight, const QPolygon &points)
{
    TavroChar c(referenceHeight);
    // The first bit is cleared and the rest stay set, as in the worked example. An empty polygon
    // gives an empty array, where clearing bit 0 would be out of range.
    QBitArray bits(points.size(), true);
    if (!bits.isEmpty()) {
        bits.clearBit(0);
    }
    c.setStroke(points, bits);
    return c;
}

// A page as a user writes it: glyphs of several sizes, spaces and line breaks.
TavroDocument writtenPage()
{
    TavroDocument document;
    for (int i = 0; i < 60; ++i) {
        // The line break test comes first, so i = 54, which satisfies both conditions, becomes a
        // line break and not a space. Glyph heights cycle through 40, 60 and 80.
        TavroChar c = i % 11 == 10 ? TavroChar(QStringLiteral("\n"))
            : i % 5 == 4           ? TavroChar(QStringLiteral(" "))
                                   : glyph(40 + i % 3 * 20,
                                           QPolygon({ QPoint(i, 0), QPoint(i + 10 + i % 7, 20),
                                                      QPoint(i + 3, 35 + i % 4) }));
        // Inserting before the last character keeps the end marker at the end; the index is taken
        // anew on each pass because the page grows.
        document.insertAt(document.count() - 1, c);
    }
    return document;
}

class SeedWriter
{
public:
    explicit SeedWriter(const QString &folder)
        : m_folder(folder)
    {
    }

    // Failure is sticky: the result is false once an earlier write has failed, even if this one
    // succeeds. Later seeds are still attempted, and main() looks only at ok() when all are done.
    bool write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_folder.filePath(name));
        // Truncating matters when the folder is reused, since a shorter seed would otherwise keep
        // the tail of the old file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(file.fileName()));
            m_ok = false;
        }
        return m_ok;
    }

    // A page of the header, the given records and the end marker.
    void page(const QString &name, const QByteArray &records)
    {
        write(name, Header + records + EndMarkerRecord);
    }

    bool ok() const { return m_ok; }

private:
    QDir m_folder;
    bool m_ok = true;
};

} // namespace

int main(int argc, char *argv[])
{
    // The argument count is tested first, so argv[1] is read only when it was given. mkpath() also
    // succeeds for a folder that already exists.
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    SeedWriter seeds(QString::fromLocal8Bit(argv[1]));
    const qint32 intMax = std::numeric_limits<qint32>::max();
    const qint32 intMin = std::numeric_limits<qint32>::min();

    seeds.write(QStringLiteral("worked-example"), workedExample());
    seeds.write(QStringLiteral("new-document"), pageFileBytes(TavroDocument()));
    seeds.write(QStringLiteral("written-page"), pageFileBytes(writtenPage()));
    seeds.write(QStringLiteral("header-only"), Header);
    seeds.write(QStringLiteral("empty-file"), QByteArray());

    // Each kind of record.
    seeds.page(QStringLiteral("space"),
               QByteArray::fromHex("5354000000020020"
                                   "45"));
    seeds.page(QStringLiteral("line-break"),
               QByteArray::fromHex("535400000002000a"
                                   "45"));
    // Length 0xffffffff is how QDataStream marks a null string, so no text bytes follow it.
    seeds.page(QStringLiteral("null-text"),
               QByteArray::fromHex("5354ffffffff"
                                   "45"));
    seeds.page(QStringLiteral("other-text"),
               QByteArray::fromHex("53540000000400410042"
                                   "45"));
    // Nine points take 9 * 8 = 72 bytes, and nine bits are the fewest that spill into a second
    // byte: fe 01 clears bit 0 and sets bits 1 to 8.
    seeds.page(QStringLiteral("nine-point-glyph"),
               QByteArray::fromHex("48"
                                   "4800000018"
                                   "5000000009")
                   + QByteArray(72, '\x05')
                   + QByteArray::fromHex("4300000009fe01"
                                         "45"));
    seeds.page(QStringLiteral("unknown-kind"), QByteArray("X"));
    seeds.page(QStringLiteral("stray-zero"),
               QByteArray::fromHex("5354000000020020"
                                   "45"
                                   "00"));

    // Fields in other orders and numbers.
    seeds.page(QStringLiteral("fields-c-p-h"),
               QByteArray::fromHex("48"
                                   "430000000202"
                                   "5000000002"
                                   "0000000a00000014"
                                   "0000001e00000028"
                                   "4800000064"
                                   "45"));
    // The second point field has a different count from the first, so a reader that appends ends
    // up with other points than one that replaces.
    seeds.page(QStringLiteral("two-point-fields"),
               QByteArray::fromHex("48"
                                   "5000000001"
                                   "0000000100000001"
                                   "5000000002"
                                   "0000000a00000014"
                                   "0000001e00000028"
                                   "45"));
    // The closing byte is 'T', the tag of a text field, where a stroke record would have 'E'.
    seeds.page(QStringLiteral("stroke-ends-in-t"),
               QByteArray::fromHex("48"
                                   "4800000064"
                                   "5000000000"
                                   "4300000000"
                                   "54"));
    seeds.page(QStringLiteral("text-ends-in-h"),
               QByteArray::fromHex("5354000000020020"
                                   "48"));
    seeds.page(QStringLiteral("two-text-fields"),
               QByteArray::fromHex("5354000000020041"
                                   "54000000020042"
                                   "45"));
    seeds.page(QStringLiteral("stroke-without-height"),
               QByteArray::fromHex("48"
                                   "5000000002"
                                   "0000000000000000"
                                   "0000000500000005"
                                   "45"));

    // Odd values: odd string count, more bits than points, extreme and flat glyphs.
    seeds.page(QStringLiteral("odd-string-count"),
               QByteArray::fromHex("535400000003004100"
                                   "45"));
    // 0x11 is 17 bits, packed into three bytes, against a single point.
    seeds.page(QStringLiteral("more-bits-than-points"),
               QByteArray::fromHex("48"
                                   "4800000010"
                                   "5000000001"
                                   "0000000100000001"
                                   "4300000011ffff01"
                                   "45"));
    // The span from the smallest to the largest coordinate is 4294967295, which does not fit a
    // 32-bit int.
    seeds.page(QStringLiteral("extreme-coordinates"),
               QByteArray("H") + QByteArray("H") + be32(quint32(intMin)) + QByteArray("P") + be32(3)
                   + be32(quint32(intMin)) + be32(quint32(intMin)) + be32(quint32(intMax))
                   + be32(quint32(intMax)) + be32(0) + be32(quint32(intMin)) + QByteArray("C")
                   + be32(3) + QByteArray::fromHex("06") + QByteArray("E"));
    // Both points have y = 7 and the reference height is 0, so neither gives a height to scale by,
    // while the width is the largest int.
    seeds.page(QStringLiteral("flat-glyph"),
               QByteArray::fromHex("48"
                                   "4800000000"
                                   "5000000002"
                                   "0000000000000007"
                                   "7fffffff00000007"
                                   "430000000202"
                                   "45"));

    // Damaged headers.
    QByteArray lowerMagic = workedExample();
    // Replaces the ten text bytes after the four-byte length with as many others, so the following
    // offsets stay put.
    lowerMagic.replace(4, 10, QByteArray::fromHex("0074006100760072006f"));
    seeds.write(QStringLiteral("magic-lower-case"), lowerMagic);
    QByteArray versionOne = workedExample();
    // Offset 14 is the last header byte, after 4 length bytes and 10 text bytes.
    versionOne[14] = 1;
    seeds.write(QStringLiteral("version-one"), versionOne);
    seeds.write(QStringLiteral("null-magic"), be32(0xffffffffu) + QByteArray(1, '\0'));

    // Counts that run past the end of the file.
    for (const quint32 count : { 0xffffffffu, 0x7fffffffu, 0x100u }) {
        const QString suffix = QString::number(count, 16);
        // These use write() and not page(), so the file ends inside the field: a count of 0x100
        // promises 256 bytes of text and two are there.
        seeds.write(QStringLiteral("string-count-") + suffix,
                    Header + QByteArray("ST") + be32(count) + QByteArray("AB"));
        seeds.write(QStringLiteral("point-count-") + suffix,
                    Header + QByteArray("HP") + be32(count) + QByteArray(12, '\x01'));
        seeds.write(QStringLiteral("bit-count-") + suffix,
                    Header + QByteArray("HC") + be32(count) + QByteArray("\xff\x01"));
    }

    // Every cut of the worked example.
    const QByteArray worked = workedExample();
    // Sizes 1 to 55 of 56; the empty and the whole file are seeds already. Sizes up to 14 end
    // inside the header, and 49 drops just the end marker record.
    for (int size = 1; size < worked.size(); ++size) {
        seeds.write(QStringLiteral("worked-example-cut-%1").arg(size, 2, 10, QLatin1Char('0')),
                    worked.left(size));
    }
    return seeds.ok() ? 0 : 1;
}
