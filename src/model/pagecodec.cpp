// Page files: a header (the string "TAVRO" and the version byte 0) followed by one record
// per character up to the end of the file, in the bytes a QDataStream of version 3 writes:
//
//   Stroke: 'H' 'H' <int reference height> 'P' <point array> 'C' <bit array> 'E'
//   Text:   'S' 'T' <string> 'E'
//
// int: 4 bytes big-endian. string: a 4-byte count of bytes (0xFFFFFFFF for a null string),
// then UTF-16 code units, more significant byte first. point array: a 4-byte count n, then
// x and y of each point as ints. bit array: a 4-byte count m, then (m + 7) / 8 bytes with
// bit 0 in the least significant bit of the first byte.
//
// The reader takes fields in any order and any number of times; any byte that is not a
// field of the record's kind ends the record, and a byte that is no record's kind marker
// ends the page. It checks every count against the bytes still left before allocating.

#include "pagecodec.h"

#include "glyphpacker.h"
#include "taskqueue.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QtEndian>

#include <cstring>
#include <deque>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <vector>

namespace {

const char StrokeMarker = 'H';
const char TextMarker = 'S';
const char HeightField = 'H';
const char PointsField = 'P';
const char ConnectionsField = 'C';
const char TextField = 'T';
const char RecordEnd = 'E';

const quint32 NullStringCount = 0xFFFFFFFFu;

// The string "TAVRO" (its count 10 and five UTF-16 code units) and the format version 0.
const char Header[] = "\0\0\0\x0a\0T\0A\0V\0R\0O\0";
const int HeaderSize = int(sizeof(Header)) - 1;
static_assert(HeaderSize == PageCodec::HeaderBytes,
              "the read result tells damage in the header by its size");

// What the reader found wrong with bytes that no writer would have made. The reader goes on
// as its rules say; decode() tells the first of these, so that a page file that was not read
// whole is not written over with less.
enum class Damage {
    None,
    CutOff, // the bytes end inside a record
    CountPastEnd, // a count asks for more bytes than are left
    OddCount, // a string count that is odd: its last byte is dropped
    NoRecord, // a byte where a record should start is no kind marker: the page ends there
};

// --- writing -------------------------------------------------------------------------------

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

// --- reading -------------------------------------------------------------------------------

// The first damage found in a page, kept across the pieces it is read in.
struct DamageNote
{
    Damage kind = Damage::None;
    qint64 offset = -1;
    quint32 value = 0;
};

// One piece of a page's bytes, with the number of the file's bytes that follow it. A read
// that the piece cannot satisfy but the file can marks the input as wanting more (the
// record is read again once the next piece is there); one that the file cannot satisfy
// either consumes what is left and marks the input as failed.
class ByteInput
{
public:
    ByteInput(QByteArrayView bytes, qint64 fileOffset, qint64 more, DamageNote &damage)
        : m_begin(bytes.data())
        , m_next(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_fileOffset(fileOffset)
        , m_more(more)
        , m_damage(damage)
    {
    }

    bool atEnd() const { return m_next == m_end; }
    bool failed() const { return m_failed; }
    bool wantsMore() const { return m_wantsMore; }
    qsizetype consumed() const { return m_next - m_begin; }
    // The offset in the file of the next byte to be read.
    qint64 offset() const { return m_fileOffset + consumed(); }
    char peek() const { return *m_next; }
    const char *here() const { return m_next; }
    // Steps over n bytes the caller has found to lie in the piece.
    void advance(qsizetype n) { m_next += n; }

    // Goes back to an earlier place in the piece, to read a record again with more bytes.
    void rewind(qsizetype consumed)
    {
        m_next = m_begin + consumed;
        m_failed = false;
        m_wantsMore = false;
    }

    // Keeps the first damage found: kind, offset of the value at fault (back bytes before
    // the next one) and the value itself.
    void note(Damage damage, qint64 back, quint32 value)
    {
        if (m_damage.kind == Damage::None) {
            m_damage = { damage, offset() - back, value };
        }
    }

    // The next n bytes, or null when the piece has fewer.
    const char *take(qint64 n)
    {
        if (left() < n) {
            if (left() + m_more >= n) {
                m_wantsMore = true;
                m_failed = true;
                return nullptr;
            }
            m_next = m_end;
            note(Damage::CutOff, 0, 0);
            m_failed = true;
            return nullptr;
        }
        const char *bytes = m_next;
        m_next += n;
        return bytes;
    }

    bool byte(char &b)
    {
        const char *in = take(1);
        if (in == nullptr) {
            return false;
        }
        b = *in;
        return true;
    }

    // Whether the file still holds n bytes; this piece may hold fewer.
    bool fits(qint64 n) const { return n <= remaining(); }
    qint64 left() const { return m_end - m_next; }
    qint64 remaining() const { return left() + m_more; }

    // A count (the 4 bytes just read) that the rest of the file cannot hold.
    bool cutOff(quint32 count)
    {
        note(Damage::CountPastEnd, 4, count);
        m_next = m_end;
        m_failed = true;
        return false;
    }

private:
    const char *m_begin;
    const char *m_next;
    const char *m_end;
    const qint64 m_fileOffset;
    const qint64 m_more;
    DamageNote &m_damage;
    bool m_failed = false;
    bool m_wantsMore = false;
};

// A short value as the file holds it, as a hash key: its count (bits or bytes) and up to
// 16 bytes, packed into two words so that building, hashing and comparing keys takes a few
// instructions rather than calls into the C library.
struct ShortKey
{
    static constexpr qsizetype MaximumBytes = 16;

    ShortKey(quint32 count, const char *bytes, qsizetype size)
        : count(count)
    {
        for (qsizetype i = 0; i < size; ++i) {
            words[i / 8] |= quint64(uchar(bytes[i])) << (8 * (i % 8));
        }
    }

    bool operator==(const ShortKey &other) const
    {
        return count == other.count && words[0] == other.words[0] && words[1] == other.words[1];
    }

    quint32 count;
    quint64 words[2] = {};
};

// The tables hold a bounded number of keys, so three independent multiplications will do.
size_t qHash(const ShortKey &key, size_t seed)
{
    const quint64 hash = ((quint64(key.count) << 32) ^ seed) * 0x9e3779b97f4a7c15ull
        ^ key.words[0] * 0xc2b2ae3d27d4eb4full ^ key.words[1] * 0x165667b19e3779f9ull;
    return size_t(hash ^ (hash >> 31));
}

// One copy of each short text read so far. Every space holds " ", so sharing texts (QString
// is implicitly shared) saves an allocation per character of a loaded page.
class SharedValues
{
public:
    // Texts of up to 8 code units are shared, at most this many.
    static constexpr qsizetype MaximumBytes = ShortKey::MaximumBytes;
    static constexpr qsizetype MaximumValues = 1024;

    template<typename Value, typename Make>
    static Value shared(QHash<ShortKey, Value> &values, const ShortKey &key, Make make)
    {
        const auto found = values.constFind(key);
        if (found != values.constEnd()) {
            return found.value();
        }
        Value value = make();
        if (values.size() < MaximumValues) {
            values.insert(key, value);
        }
        return value;
    }

    QHash<ShortKey, QString> texts;
};

// count bytes of UTF-16, more significant byte first; an odd last byte is dropped.
QString decodeString(const char *bytes, quint32 count)
{
    QString result(qsizetype(count / 2), Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes, result.size(), result.data());
    return result;
}

// The text of count bytes (not the null string's count), shared through `shared` when short.
QString textOf(const char *bytes, quint32 count, SharedValues *shared)
{
    if (shared != nullptr && count <= SharedValues::MaximumBytes) {
        return SharedValues::shared(shared->texts, ShortKey(count, bytes, qsizetype(count)),
                                    [&] { return decodeString(bytes, count); });
    }
    return decodeString(bytes, count);
}

// A glyph's points, their box and its connection bits as they are read, before they are
// packed. It outlives the pieces a page is fed in, and its buffers only grow, so that
// reading a glyph allocates nothing once one as large was read.
struct GlyphScratch
{
    struct Points
    {
        std::vector<QPoint> buffer;
        qsizetype count = 0;
        PackedGlyph::Box box;
    };
    struct Bits
    {
        std::vector<char> buffer; // QBitArray's order
        qsizetype count = 0;
    };

    // The record's values so far, and the next ones while they are read: a value replaces
    // the record's only once all of it is read.
    Points points;
    Points incomingPoints;
    Bits bits;
    Bits incomingBits;
};

// Reads the values of one record from the input. Every read checks the bytes left before
// it allocates; a value cut off by the end of the input returns false, which ends the record.
// A reader that makes no values takes the same bytes with the same checks and only skips
// them: it finds where records end and what damage the page holds, for a fast first pass.
class RecordReader
{
public:
    enum Values { Make, Skip };

    // shared and packer may be null: nothing is shared then, and every glyph is packed into
    // a block of its own.
    RecordReader(ByteInput &input, SharedValues *shared, GlyphPacker *packer, GlyphScratch &scratch,
                 Values values = Make)
        : m_input(input)
        , m_shared(shared)
        , m_packer(packer)
        , m_scratch(scratch)
        , m_makesValues(values == Make)
    {
    }

    bool makesValues() const { return m_makesValues; }
    GlyphPacker *packer() const { return m_packer; }
    GlyphScratch &scratch() { return m_scratch; }
    // The bytes the file holds after what was read.
    qint64 fileLeft() const { return m_input.remaining(); }
    // The record goes on in the next piece and is read again from its start.
    bool wantsMore() const { return m_input.wantsMore(); }

    bool byte(char &b) { return m_input.byte(b); }

    bool int32(qint32 &value)
    {
        const char *in = m_input.take(4);
        if (in == nullptr) {
            return false;
        }
        value = qFromBigEndian<qint32>(in);
        return true;
    }

    bool string(QString &text)
    {
        quint32 count = 0;
        if (!count32(count)) {
            return false;
        }
        if (count == NullStringCount) {
            text = QString();
            return true;
        }
        if (count % 2 != 0) {
            m_input.note(Damage::OddCount, 4, count);
        }
        if (!m_input.fits(count)) {
            return m_input.cutOff(count);
        }
        // An odd count cannot come from a writer; its last byte is read and dropped.
        const char *bytes = m_input.take(count);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (m_makesValues) {
            text = textOf(bytes, count, m_shared);
        }
        return true;
    }

    // Replaces the scratch's points and their box only when all of them are read.
    bool points()
    {
        quint32 n = 0;
        if (!count32(n)) {
            return false;
        }
        const qint64 byteCount = qint64(n) * 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(n);
        }
        const char *bytes = m_input.take(byteCount);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (!m_makesValues) {
            return true;
        }
        // The file holds the n points, so the buffer grows no larger than the file.
        GlyphScratch::Points &incoming = m_scratch.incomingPoints;
        if (incoming.buffer.size() < n) {
            incoming.buffer.resize(n);
        }
        incoming.count = qsizetype(n);
        incoming.box = PackedGlyph::Box();
        if (n > 0) {
            // The box is found on the way, while the numbers are at hand.
            QPoint *point = incoming.buffer.data();
            qint32 left = qFromBigEndian<qint32>(bytes);
            qint32 right = left;
            qint32 top = qFromBigEndian<qint32>(bytes + 4);
            qint32 bottom = top;
            for (quint32 i = 0; i < n; ++i, bytes += 8) {
                const qint32 x = qFromBigEndian<qint32>(bytes);
                const qint32 y = qFromBigEndian<qint32>(bytes + 4);
                point[i] = QPoint(x, y);
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
            incoming.box = { left, top, right, bottom };
        }
        std::swap(m_scratch.points, incoming);
        return true;
    }

    // Replaces the scratch's bits only when all of them are read.
    bool bits()
    {
        quint32 m = 0;
        if (!count32(m)) {
            return false;
        }
        const qint64 byteCount = (qint64(m) + 7) / 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(m);
        }
        const char *bytes = m_input.take(byteCount);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (!m_makesValues) {
            return true;
        }
        GlyphScratch::Bits &incoming = m_scratch.incomingBits;
        if (qint64(incoming.buffer.size()) < byteCount) {
            incoming.buffer.resize(size_t(byteCount));
        }
        if (byteCount > 0) {
            std::memcpy(incoming.buffer.data(), bytes, size_t(byteCount));
        }
        incoming.count = qsizetype(m);
        std::swap(m_scratch.bits, incoming);
        return true;
    }

private:
    bool count32(quint32 &count)
    {
        qint32 value = 0;
        if (!int32(value)) {
            return false;
        }
        count = quint32(value);
        return true;
    }

    ByteInput &m_input;
    SharedValues *m_shared;
    GlyphPacker *m_packer;
    GlyphScratch &m_scratch;
    const bool m_makesValues;
};

// Reads the fields of a Stroke record up to its first non-field byte.
void readStrokeFields(RecordReader &reader, TavroChar &character)
{
    GlyphScratch &scratch = reader.scratch();
    scratch.points.count = 0;
    scratch.points.box = PackedGlyph::Box();
    scratch.bits.count = 0;
    qint32 referenceHeight = 0;
    char field = 0;
    while (reader.byte(field)) {
        bool complete = true;
        if (field == HeightField) {
            complete = reader.int32(referenceHeight);
        } else if (field == PointsField) {
            complete = reader.points();
        } else if (field == ConnectionsField) {
            complete = reader.bits();
        } else {
            break;
        }
        if (!complete) {
            break;
        }
    }
    if (reader.wantsMore() || !reader.makesValues()) {
        // Packed only once the whole record is there, so a record read twice takes no room.
        return;
    }
    character.setReferenceHeight(referenceHeight);
    character.setStroke(scratch.points.buffer.data(), scratch.points.count, scratch.points.box,
                        scratch.bits.buffer.data(), scratch.bits.count, reader.packer(),
                        reader.fileLeft());
}

void readTextFields(RecordReader &reader, TavroChar &character)
{
    QString text;
    char field = 0;
    while (reader.byte(field) && field == TextField) {
        if (!reader.string(text)) {
            break;
        }
    }
    if (!reader.wantsMore() && reader.makesValues()) {
        character.setText(text);
    }
}

bool startsRecord(char b)
{
    return b == StrokeMarker || b == TextMarker;
}

// Consumes one record, whose first byte starts one, and fills the character from it.
void readRecord(RecordReader &reader, TavroChar &character)
{
    char kind = 0;
    reader.byte(kind);
    if (kind == StrokeMarker) {
        character.setKind(TavroChar::Stroke);
        readStrokeFields(reader, character);
    } else {
        character.setKind(TavroChar::Text);
        readTextFields(reader, character);
    }
}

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

inline PlainRecord plainRecord(const char *bytes, qint64 left)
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

// Fills the character from a plain record, as readRecord() would; fileLeft is how many bytes
// the file holds after it.
void readPlainRecord(const char *bytes, const PlainRecord &plain, qint64 fileLeft,
                     SharedValues &shared, GlyphPacker &packer, TavroChar &character)
{
    if (bytes[0] == TextMarker) {
        character.setKind(TavroChar::Text);
        if (plain.count != NullStringCount) {
            character.setText(textOf(bytes + 6, plain.count, &shared));
        }
        return;
    }
    character.setKind(TavroChar::Stroke);
    character.setReferenceHeight(qFromBigEndian<qint32>(bytes + 2));
    const quint32 n = plain.count;
    const quint32 m = plain.bits;
    if (n == 0 && m == 0) {
        return;
    }
    const char *points = bytes + 11;
    const char *bits = points + 8 * qint64(n) + 5;
    const PackedGlyph::Box box = PackedGlyph::boxOfFileBytes(points, n);
    const bool wide = !PackedGlyph::fitsNarrow(box, n, m);
    GlyphPacker::Place place = packer.place(PackedGlyph::entryBytes(n, m, wide), fileLeft);
    PackedGlyph::writeFromFileBytes(place.block->at(place.offset), wide, box, points, n, bits, m);
    character.setPackedGlyph(std::move(place.block), place.offset, wide);
}

PageReadResult damaged(qint64 offset, const QString &reason)
{
    PageReadResult result;
    result.status = PageReadResult::Damaged;
    result.damageOffset = offset;
    result.reason = reason;
    return result;
}

QString describeDamage(Damage damage, quint32 value)
{
    switch (damage) {
    case Damage::None:
        break;
    case Damage::CutOff:
        return QStringLiteral("ends inside a record");
    case Damage::CountPastEnd:
        return QStringLiteral("holds a count (%1) that runs past its end").arg(value);
    case Damage::OddCount:
        return QStringLiteral("holds a text of an odd number of bytes (%1)").arg(value);
    case Damage::NoRecord:
        return QStringLiteral("holds a byte (0x%1) that starts no record")
            .arg(value, 2, 16, QLatin1Char('0'));
    }
    return QString();
}

// Why bytes that do not start with the header are no page file.
PageReadResult headerDamage(QByteArrayView bytes)
{
    const qint64 versionOffset = HeaderSize - 1;
    const qint64 size = qMin(qint64(bytes.size()), qint64(HeaderSize));
    if (size == 0) {
        return damaged(0, QStringLiteral("is empty"));
    }
    if (std::memcmp(bytes.data(), Header, size_t(qMin(size, versionOffset))) != 0) {
        return damaged(0, QStringLiteral("does not start as a page file does"));
    }
    if (size < HeaderSize) {
        return damaged(size, QStringLiteral("is too short to be a page file"));
    }
    return damaged(versionOffset,
                   QStringLiteral("is of format version %1, which this program does not know")
                       .arg(int(uchar(bytes.at(versionOffset)))));
}

} // namespace

namespace {

template<typename Characters>
QByteArray encodePage(const Characters &characters)
{
    QByteArray bytes;
    bytes.reserve(HeaderSize + characters.size() * 8);
    bytes.append(Header, HeaderSize);
    RecordWriter writer(bytes);
    for (const TavroChar &character : characters) {
        writer.record(character);
    }
    return bytes;
}

} // namespace

QByteArray PageCodec::encode(const QList<TavroChar> &characters)
{
    return encodePage(characters);
}

QByteArray PageCodec::encode(const TavroCharList &characters)
{
    return encodePage(characters);
}

void PageCodec::appendRecord(QByteArray &bytes, const TavroChar &character)
{
    RecordWriter(bytes).record(character);
}

PageCodec::Decoded PageCodec::decode(QByteArrayView bytes)
{
    PageDecoder decoder;
    decoder.feedWhole(bytes);
    return decoder.take();
}

namespace {

// Records of one run that lie in one slab of the page's bytes.
struct RunPart
{
    std::shared_ptr<char[]> slab; // keeps the bytes; null for bytes the caller keeps
    QByteArrayView bytes;
    qint64 fileOffset = 0;
    qint64 more = 0; // the file's bytes that followed these when they were found
    qsizetype records = 0;
};

// Up to a chunk of records in a row, found by the first pass over the bytes and made into
// characters by a task of its own, with a glyph packer and shared texts of its own.
struct Run
{
    std::vector<RunPart> parts;
    qsizetype records = 0;
    qint64 packedBytes = 0; // about what its glyphs take packed
    TavroCharList::Chunk characters;
};

void readRun(Run &run)
{
    SharedValues shared;
    GlyphPacker packer;
    packer.expect(run.packedBytes);
    GlyphScratch scratch;
    // The first pass has noted the damage already.
    DamageNote damage;
    run.characters.reserve(run.records);
    for (const RunPart &part : run.parts) {
        ByteInput input(part.bytes, part.fileOffset, part.more, damage);
        RecordReader reader(input, &shared, &packer, scratch);
        for (qsizetype i = 0; i < part.records && !input.atEnd() && !input.failed(); ++i) {
            TavroChar &character = run.characters.emplaceBack();
            const char *bytes = input.here();
            const PlainRecord plain = plainRecord(bytes, input.left());
            if (plain.size > 0) {
                input.advance(plain.size);
                readPlainRecord(bytes, plain, input.remaining(), shared, packer, character);
            } else {
                readRecord(reader, character);
            }
        }
    }
    // The slabs go as soon as no run needs them.
    run.parts = {};
}

} // namespace

// Bytes of a page as they are fed, in slabs: a run's records may lie in two, so only a
// record that goes on past a slab's end is carried into the next one. A slab whose runs are
// read comes back for the next bytes, so a page is read through the few slabs that wait to
// be read at any time, not through fresh memory for all of its bytes.
class SlabPool : public std::enable_shared_from_this<SlabPool>
{
public:
    static constexpr qsizetype SlabBytes = 1024 * 1024;

    // A slab of SlabBytes, or of `bytes` when it needs more.
    std::shared_ptr<char[]> take(qsizetype bytes)
    {
        if (bytes > SlabBytes) {
            return std::shared_ptr<char[]>(new char[size_t(bytes)]);
        }
        std::unique_ptr<char[]> slab;
        {
            QMutexLocker locker(&m_mutex);
            if (!m_free.empty()) {
                slab = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (slab == nullptr) {
            slab.reset(new char[size_t(SlabBytes)]);
        }
        // Given back rather than freed; the pool lives as long as any of its slabs.
        return std::shared_ptr<char[]>(slab.release(), [pool = shared_from_this()](char *unused) {
            QMutexLocker locker(&pool->m_mutex);
            pool->m_free.emplace_back(unused);
        });
    }

private:
    QMutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_free;
};

struct PageDecoder::State
{
    // Ends the run's part in the slab at `end`, with `more` of the file's bytes behind it.
    void endPart(qsizetype end, qint64 more)
    {
        if (partRecords > 0) {
            run.parts.push_back({ slabOwner, QByteArrayView(slab + partStart, end - partStart),
                                  slabOffset + partStart, more, partRecords });
        }
        partStart = end;
        partRecords = 0;
    }

    // Hands the run found so far to a task; `help` false leaves it for take() to read.
    void endRun(qsizetype end, qint64 more, bool help)
    {
        endPart(end, more);
        if (run.records == 0) {
            return;
        }
        runs.push_back(std::move(run));
        run = Run();
        Run *found = &runs.back();
        tasks.add([found] { readRun(*found); }, help);
    }

    // A slab with room for n bytes more, holding the bytes not yet found to be whole records.
    void newSlab(qsizetype n)
    {
        endPart(scanned, 0);
        const qsizetype carried = size - scanned;
        std::shared_ptr<char[]> fresh = slabs->take(carried + n);
        if (carried > 0) {
            std::memcpy(fresh.get(), slab + scanned, size_t(carried));
        }
        slabCapacity = qMax(SlabPool::SlabBytes, carried + n);
        slabOwner = std::move(fresh);
        slab = slabOwner.get();
        slabOffset += scanned;
        size = carried;
        scanned = 0;
        partStart = 0;
    }

    // A run is a chunk of records; in the last bytes of a long file it is a smaller part of
    // one, so that the last runs, which everything waits for, are read on every thread at
    // once. A page of one chunk stays one chunk.
    qsizetype runLimit(qsizetype filled, qint64 more) const
    {
        constexpr qint64 LastBytes = 2 * 1024 * 1024;
        constexpr qsizetype LastRunRecords = TavroCharList::ChunkSize / 8;
        const bool last = (filled - scanned) + more < LastBytes && slabOffset + scanned > LastBytes;
        return last ? LastRunRecords : TavroCharList::ChunkSize;
    }

    // The first pass over the bytes from `scanned` on: finds where records end, notes the
    // damage and ends a run at every chunk of records, exactly as the reader would read them.
    void scan(qint64 more)
    {
        while (!finished) {
            // Plain records, the most of any page, are stepped over in a tight loop.
            const char *at = slab + scanned;
            const char *const end = slab + size;
            const qsizetype before = run.records;
            const qsizetype limit = runLimit(size, more);
            qsizetype records = before;
            qint64 packedBytes = run.packedBytes;
            while (records < limit) {
                const PlainRecord plain = plainRecord(at, end - at);
                if (plain.size == 0) {
                    break;
                }
                packedBytes += plain.packedBytes;
                at += plain.size;
                ++records;
            }
            run.records = records;
            run.packedBytes = packedBytes;
            partRecords += records - before;
            scanned = at - slab;
            if (records >= limit) {
                endRun(scanned, 0, true);
            } else if (scanned == size || !scanRecord(more)) {
                return;
            }
        }
    }

    // One record that is not plain, read the general way from `scanned`: damage, a record
    // that goes on in the bytes to come, fields in another order. False when the page ended
    // or the record needs more bytes.
    bool scanRecord(qint64 more)
    {
        ByteInput input(QByteArrayView(slab + scanned, size - scanned), slabOffset + scanned, more,
                        damage);
        if (!startsRecord(input.peek())) {
            // No writer makes such a byte; what follows it is not taken for characters.
            input.note(Damage::NoRecord, 0, uchar(input.peek()));
            finished = true;
            return false;
        }
        GlyphScratch unused;
        RecordReader skipper(input, nullptr, nullptr, unused, RecordReader::Skip);
        TavroChar ignored;
        readRecord(skipper, ignored);
        if (input.wantsMore()) {
            // The record goes on in the bytes to come: it is read again from its start.
            return false;
        }
        run.packedBytes += packedBytesOf(PlainRecord(), input.consumed());
        ++run.records;
        ++partRecords;
        scanned += input.consumed();
        // A value cut off by the end of the file ends the page here.
        if (input.failed()) {
            finished = true;
            return false;
        }
        if (run.records >= runLimit(size, more)) {
            endRun(scanned, 0, true);
        }
        return true;
    }

    // Takes the `got` bytes after `size` as fed, with `more` of the file's bytes behind them.
    void commit(qsizetype got, qint64 more)
    {
        if (finished) {
            return;
        }
        size += got;
        if (!headerRead) {
            if (size < HeaderSize && more > 0) {
                return;
            }
            if (size < HeaderSize || std::memcmp(slab, Header, size_t(HeaderSize)) != 0) {
                headerResult = headerDamage(QByteArrayView(slab, size));
                headerRanOut = size < HeaderSize;
                finished = true;
                return;
            }
            headerRead = true;
            scanned = partStart = HeaderSize;
        }
        scan(more);
        if (more == 0) {
            finished = true;
        }
        if (finished) {
            // The last run is read by take(), on the thread that waits for it anyway.
            endRun(size, more, false);
            return;
        }
        // Runs are found faster than they are read when the pool is busy: this thread helps
        // then, so that the slabs waiting to be read stay few.
        while (tasks.waiting() > MaximumWaitingRuns) {
            tasks.runOne();
        }
    }

    const int MaximumWaitingRuns = 2 * QThreadPool::globalInstance()->maxThreadCount();

    bool headerRead = false;
    PageReadResult headerResult;
    bool headerRanOut = false;
    DamageNote damage;
    bool finished = false;

    // The slab bytes are fed into: null until the first, or the caller's bytes (feedWhole()).
    std::shared_ptr<SlabPool> slabs = std::make_shared<SlabPool>();
    std::shared_ptr<char[]> slabOwner;
    const char *slab = nullptr;
    qsizetype size = 0;
    qsizetype slabCapacity = 0;
    qint64 slabOffset = 0; // of the slab's first byte in the file
    qsizetype scanned = 0; // in the slab: where the next record starts
    qsizetype partStart = 0; // in the slab: where the current run's records start
    qsizetype partRecords = 0; // of the current run in this slab
    Run run;

    std::deque<Run> runs; // in the order of the file; a deque, so tasks may hold them
    // Last, so that it waits for the tasks before the runs they read go.
    TaskQueue tasks;
};

namespace {

// A page is made in many allocations of a few hundred KiB, on several threads. glibc maps
// those afresh and trims its heaps as soon as a page is freed, so the next page would fault
// in every byte of its memory again. Allocations up to a glyph block's size come from the
// heap, and the heap keeps twice that when it is freed: what glibc's own adjustment makes of
// its thresholds once such a block has been freed, set from the start.
void keepFreedPagesAtHand()
{
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, GlyphPacker::BlockBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * GlyphPacker::BlockBytes);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

} // namespace

PageDecoder::PageDecoder()
    : d(std::make_unique<State>())
{
    keepFreedPagesAtHand();
}

PageDecoder::~PageDecoder() = default;

bool PageDecoder::finished() const
{
    return d->finished;
}

char *PageDecoder::room(qsizetype &wanted)
{
    // A slab's last bytes are used as long as they make a read worth its call.
    constexpr qsizetype SmallestRead = 64 * 1024;
    const qsizetype left = d->slabOwner == nullptr ? 0 : d->slabCapacity - d->size;
    if (left < qMin(wanted, SmallestRead)) {
        d->newSlab(wanted);
    } else {
        wanted = qMin(wanted, left);
    }
    return d->slabOwner.get() + d->size;
}

void PageDecoder::commit(qsizetype got, qint64 more)
{
    d->commit(got, more);
}

qsizetype PageDecoder::feed(QByteArrayView bytes, qint64 more)
{
    if (!d->finished) {
        qsizetype n = bytes.size();
        d->newSlab(n);
        char *to = d->slabOwner.get() + d->size;
        if (!bytes.isEmpty()) {
            std::memcpy(to, bytes.data(), size_t(bytes.size()));
        }
        d->commit(bytes.size(), more);
    }
    return bytes.size();
}

void PageDecoder::feedWhole(QByteArrayView bytes)
{
    if (d->slab != nullptr) {
        feed(bytes, 0);
        return;
    }
    d->slab = bytes.data();
    d->slabCapacity = bytes.size();
    d->commit(bytes.size(), 0);
}

void PageDecoder::freeMeanwhile(TavroCharList characters)
{
    // A few chunks a task: enough to be worth one, and as many tasks as there are threads.
    constexpr qsizetype ChunksPerTask = 8;
    QList<TavroCharList::Chunk> chunks = characters.takeChunks();
    for (qsizetype from = 0; from < chunks.size(); from += ChunksPerTask) {
        QList<TavroCharList::Chunk> some;
        for (qsizetype k = from; k < qMin(from + ChunksPerTask, chunks.size()); ++k) {
            some.append(std::move(chunks[k]));
        }
        d->tasks.add([some = std::move(some)]() mutable { some.clear(); });
    }
}

PageCodec::DecodedPage PageDecoder::takePage()
{
    PageCodec::DecodedPage decoded;
    if (!d->finished && d->headerRead) {
        d->endRun(d->scanned, 0, false);
    }
    d->tasks.wait();
    decoded.isPageFile = d->headerRead;
    for (Run &run : d->runs) {
        decoded.characters.appendChunk(std::move(run.characters));
    }
    if (!decoded.isPageFile) {
        decoded.result = d->headerResult;
        decoded.ranOut = d->headerRanOut;
    } else if (d->damage.kind == Damage::None) {
        decoded.result.status = PageReadResult::Complete;
    } else {
        decoded.result = damaged(d->damage.offset, describeDamage(d->damage.kind, d->damage.value));
        decoded.ranOut = d->damage.kind == Damage::CutOff || d->damage.kind == Damage::CountPastEnd;
    }
    d = std::make_unique<State>();
    return decoded;
}

PageCodec::Decoded PageDecoder::take()
{
    PageCodec::DecodedPage page = takePage();
    PageCodec::Decoded decoded;
    decoded.isPageFile = page.isPageFile;
    decoded.characters = page.characters.takeList();
    decoded.result = page.result;
    decoded.ranOut = page.ranOut;
    return decoded;
}

PageCodec::RecordRead PageCodec::decodeRecord(QByteArrayView bytes, TavroChar &character)
{
    RecordRead read;
    if (bytes.isEmpty()) {
        read.outcome = RecordRead::RanOut;
        return read;
    }
    if (!startsRecord(bytes.front())) {
        read.outcome = RecordRead::NoRecord;
        return read;
    }
    DamageNote damage;
    ByteInput input(bytes, 0, 0, damage);
    GlyphScratch scratch;
    RecordReader reader(input, nullptr, nullptr, scratch);
    readRecord(reader, character);
    read.consumed = input.consumed();
    read.outcome = input.failed() ? RecordRead::RanOut : RecordRead::Read;
    return read;
}
