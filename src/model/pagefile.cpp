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
// field of the record's kind ends the record. It checks every count against the bytes the
// file still holds before allocating, so a damaged file costs no more memory than its size.
//
// The stream operators handle one record at a time. save() and load() encode and decode
// the whole page in one pass through a buffer of their own instead, since a page holds
// tens of thousands of small records; both give exactly the bytes and characters that the
// operators do.

#include "filestatus.h"
#include "pagereadresult.h"
#include "pagerecords.h"
#include "savefile.h"
#include "tavrodocument.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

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
static_assert(HeaderSize == PageReadResult::HeaderBytes,
              "the read result tells damage in the header by its size");

// save() and load() move the bytes in pieces of this size.
const qint64 ChunkSize = 256 * 1024;

// What the reader found wrong with a file that no writer would have made. The reader goes
// on as its rules say; load() tells the first of these to its caller, so that a page file
// that was not read whole is not written over with less.
enum class Damage {
    None,
    CutOff, // the file ends inside a record
    CountPastEnd, // a count asks for more bytes than the file still holds
    OddCount, // a string count that is odd: its last byte is dropped
    UnknownRecord, // a record's first byte is no kind marker: the byte is a record of its own
    ReadError, // the system failed to read the file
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
            byte(PointsField);
            points(character.points());
            byte(ConnectionsField);
            bits(character.connections());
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

    void points(const QPolygon &points)
    {
        const qsizetype n = points.size();
        int32(qint32(n));
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + n * 8);
        // QPoint holds x then y as two ints, so the array is 2n ints in writing order.
        qToBigEndian<qint32>(points.constData(), n * 2, m_buffer.data() + start);
    }

    void bits(const QBitArray &bits)
    {
        const qsizetype m = bits.size();
        int32(qint32(m));
        if (m == 0) {
            return;
        }
        const qsizetype byteCount = (m + 7) / 8;
        const qsizetype start = m_buffer.size();
        m_buffer.append(bits.bits(), byteCount);
        if (m % 8 != 0) {
            // Bits past m - 1 are always written as 0.
            m_buffer[start + byteCount - 1]
                = char(uchar(m_buffer.at(start + byteCount - 1)) & ((1u << (m % 8)) - 1));
        }
    }

    QByteArray &m_buffer;
};

// --- reading -------------------------------------------------------------------------------

// Where the records come from. An input hands out bytes (raw), tells whether it still holds
// n of them (fits) and can give up on the rest (cutOff). A read cut off by the end of the
// input consumes what is left and marks the input as failed. take(n) gives the next n bytes
// in place when the input has them in one piece, and null otherwise.

// A data stream, for the extraction operator: failure is the stream's ReadPastEnd status.
class StreamInput
{
public:
    explicit StreamInput(QDataStream &stream)
        : m_stream(stream)
    {
    }

    const char *take(qint64) { return nullptr; }

    bool raw(char *data, qint64 n)
    {
        // readRawData() takes an int; values of more than 1 GiB come in pieces.
        const qint64 piece = qint64(1) << 30;
        while (n > 0) {
            const int length = int(qMin(n, piece));
            if (m_stream.readRawData(data, length) != length) {
                m_stream.setStatus(QDataStream::ReadPastEnd);
                return false;
            }
            data += length;
            n -= length;
        }
        return true;
    }

    bool byte(char &b) { return raw(&b, 1); }

    // A sequential device counts only what it has buffered, which keeps hostile counts from
    // turning into allocations there as well.
    bool fits(qint64 n) const
    {
        const QIODevice *device = m_stream.device();
        if (device == nullptr) {
            return n == 0;
        }
        const qint64 left
            = device->isSequential() ? device->bytesAvailable() : device->size() - device->pos();
        return n <= left;
    }

    qint64 left() const
    {
        const QIODevice *device = m_stream.device();
        if (device == nullptr) {
            return 0;
        }
        return device->isSequential() ? device->bytesAvailable() : device->size() - device->pos();
    }

    // The stream operators have no result to report damage in.
    void note(Damage, qint64, quint32) { }

    bool cutOff(quint32)
    {
        QIODevice *device = m_stream.device();
        if (device != nullptr) {
            if (device->isSequential()) {
                device->skip(device->bytesAvailable());
            } else {
                device->seek(device->size());
            }
        }
        m_stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }

private:
    QDataStream &m_stream;
};

// A regular file read in chunks, for load(): one read() per chunk rather than a call into
// the device for every value. The end is where the file ended when it was opened.
class ChunkedFileInput
{
public:
    explicit ChunkedFileInput(QFile &file)
        : m_file(file)
        , m_size(qMax(file.size() - file.pos(), qint64(0)))
        , m_unread(m_size)
        , m_chunk(qsizetype(qMin(m_unread, ChunkSize)), Qt::Uninitialized)
    {
    }

    bool atEnd() const { return m_next == m_end && m_unread == 0; }
    bool failed() const { return m_failed; }

    // The offset of the next byte to be read, from where the input started.
    qint64 offset() const { return m_size - m_unread - (m_end - m_next); }

    // Keeps the first damage found: kind, offset of the value at fault (back bytes before
    // the next one) and the value itself.
    void note(Damage damage, qint64 back, quint32 value)
    {
        if (m_damage == Damage::None) {
            m_damage = damage;
            m_damageOffset = offset() - back;
            m_damageValue = value;
        }
    }
    Damage damage() const { return m_damage; }
    qint64 damageOffset() const { return m_damageOffset; }
    quint32 damageValue() const { return m_damageValue; }
    const QString &readError() const { return m_readError; }

    const char *take(qint64 n)
    {
        if (m_end - m_next < n) {
            return nullptr;
        }
        const char *bytes = m_next;
        m_next += n;
        return bytes;
    }

    bool byte(char &b)
    {
        if (m_next == m_end && !refill()) {
            return fail();
        }
        b = *m_next++;
        return true;
    }

    bool raw(char *data, qint64 n)
    {
        while (n > 0) {
            if (m_next == m_end) {
                // A value as large as a chunk goes straight to its place.
                if (n >= ChunkSize && m_unread >= n) {
                    if (m_file.read(data, n) != n) {
                        noteReadError();
                        return fail();
                    }
                    m_unread -= n;
                    return true;
                }
                if (!refill()) {
                    return fail();
                }
            }
            const qint64 length = qMin(n, qint64(m_end - m_next));
            std::memcpy(data, m_next, size_t(length));
            m_next += length;
            data += length;
            n -= length;
        }
        return true;
    }

    bool fits(qint64 n) const { return n <= left(); }
    qint64 left() const { return (m_end - m_next) + m_unread; }

    // A count (the 4 bytes just read) that the rest of the file cannot hold.
    bool cutOff(quint32 count)
    {
        note(Damage::CountPastEnd, 4, count);
        m_next = m_end;
        m_unread = 0;
        return fail();
    }

private:
    bool refill()
    {
        if (m_unread == 0) {
            return false;
        }
        const qint64 length = m_file.read(m_chunk.data(), qMin(m_unread, qint64(m_chunk.size())));
        if (length <= 0) {
            // The file shrank since it was opened, or cannot be read.
            if (length < 0) {
                noteReadError();
            }
            m_unread = 0;
            return false;
        }
        m_unread -= length;
        m_next = m_chunk.constData();
        m_end = m_next + length;
        return true;
    }

    bool fail()
    {
        note(Damage::CutOff, 0, 0);
        m_failed = true;
        return false;
    }

    void noteReadError()
    {
        note(Damage::ReadError, 0, 0);
        if (m_readError.isEmpty()) {
            m_readError = m_file.errorString();
        }
    }

    QFile &m_file;
    const qint64 m_size; // bytes of the file from where the input started
    qint64 m_unread; // bytes of the file not yet in the chunk
    QByteArray m_chunk;
    const char *m_next = nullptr;
    const char *m_end = nullptr;
    bool m_failed = false;
    Damage m_damage = Damage::None;
    qint64 m_damageOffset = -1;
    quint32 m_damageValue = 0;
    QString m_readError;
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

// One copy of each short connection pattern and text read so far. Glyphs written on one
// surface repeat few patterns and every space holds " ", so sharing them (QBitArray and
// QString are implicitly shared) saves an allocation per character of a loaded page.
class SharedValues
{
public:
    // Bit arrays of up to 128 bits and texts of up to 8 code units are shared, at most this
    // many of each.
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

    QHash<ShortKey, QBitArray> bits;
    QHash<ShortKey, QString> texts;
};

// The point arrays of a page's glyphs, carved out of a few large blocks instead of one
// allocation each. Every array is a QPolygon that holds a reference to its block, as QList
// holds one to the block it shares with its copies: the block lives as long as any glyph
// of it, and changing one glyph's points detaches (copies) them first, as for any shared
// array. A block never holds more points than the rest of the file could.
class PointPool
{
public:
    // 8 MiB. Once glibc has freed a mapped block this large it raises its mapping and trim
    // thresholds above it: later blocks come from the heap and stay there when a page is
    // freed, so the next page loads into memory already mapped, not pages faulted in afresh.
    static constexpr qsizetype BlockPoints = 1024 * 1024;

    // A polygon of n points whose values the caller fills in through `points`; `fileLeft`
    // is how many bytes the file still holds, the n points' own included.
    QPolygon make(qsizetype n, qint64 fileLeft, QPoint *&points)
    {
        if (n == 0 || n > BlockPoints / 8) {
            QPolygon alone(n);
            points = alone.data();
            return alone;
        }
        if (m_block.d_ptr() == nullptr || m_used + n > m_block.constAllocatedCapacity()) {
            const qsizetype capacity
                = qsizetype(qBound(qint64(n), fileLeft / 8, qint64(BlockPoints)));
            m_block = QArrayDataPointer<QPoint>(QTypedArrayData<QPoint>::allocate(capacity));
            m_used = 0;
        }
        points = m_block.data() + m_used;
        m_used += n;
        // The new array's reference to the block, which it gives back when it goes.
        m_block.d_ptr()->ref();
        return QPolygon(QList<QPoint>(QArrayDataPointer<QPoint>(m_block.d_ptr(), points, n)));
    }

private:
    QArrayDataPointer<QPoint> m_block;
    qsizetype m_used = 0;
};

// Reads the values of one record from an input. Every read checks the bytes left before it
// allocates; a value cut off by the end of the input returns false, which ends the record.
template<typename Input>
class RecordReader
{
public:
    // shared and pool may be null: nothing is shared then, and every point array is an
    // allocation of its own.
    RecordReader(Input &input, SharedValues *shared, PointPool *pool = nullptr)
        : m_input(input)
        , m_shared(shared)
        , m_pool(pool)
    {
    }

    bool byte(char &b) { return m_input.byte(b); }
    void note(Damage damage, qint64 back, quint32 value) { m_input.note(damage, back, value); }

    bool int32(qint32 &value)
    {
        char bytes[4];
        const char *in = m_input.take(4);
        if (in == nullptr) {
            if (!m_input.raw(bytes, 4)) {
                return false;
            }
            in = bytes;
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
        if (m_shared != nullptr && count <= SharedValues::MaximumBytes) {
            char copy[SharedValues::MaximumBytes];
            const char *bytes = m_input.take(count);
            if (bytes == nullptr) {
                if (!m_input.raw(copy, count)) {
                    return false;
                }
                bytes = copy;
            }
            text = SharedValues::shared(m_shared->texts, ShortKey(count, bytes, qsizetype(count)),
                                        [&] { return decodeString(bytes, count); });
            return true;
        }
        // An odd count cannot come from a writer; its last byte is read and dropped.
        QString result(qsizetype(count / 2), Qt::Uninitialized);
        if (!m_input.raw(reinterpret_cast<char *>(result.data()), qint64(count / 2) * 2)) {
            return false;
        }
        qFromBigEndian<quint16>(result.constData(), result.size(), result.data());
        if (count % 2 != 0) {
            char dropped;
            if (!m_input.byte(dropped)) {
                return false;
            }
        }
        text = std::move(result);
        return true;
    }

    bool points(QPolygon &points)
    {
        quint32 n = 0;
        if (!count32(n)) {
            return false;
        }
        const qint64 byteCount = qint64(n) * 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(n);
        }
        QPoint *point = nullptr;
        QPolygon result = m_pool != nullptr ? m_pool->make(qsizetype(n), m_input.left(), point)
                                            : QPolygon(static_cast<qsizetype>(n));
        if (point == nullptr) {
            point = result.data();
        }
        if (const char *bytes = m_input.take(byteCount)) {
            for (quint32 i = 0; i < n; ++i, bytes += 8) {
                point[i] = QPoint(qFromBigEndian<qint32>(bytes), qFromBigEndian<qint32>(bytes + 4));
            }
        } else {
            if (!m_input.raw(reinterpret_cast<char *>(point), byteCount)) {
                return false;
            }
            qFromBigEndian<qint32>(point, qsizetype(n) * 2, point);
        }
        points = std::move(result);
        return true;
    }

    bool bits(QBitArray &bits)
    {
        quint32 m = 0;
        if (!count32(m)) {
            return false;
        }
        const qint64 byteCount = (qint64(m) + 7) / 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(m);
        }
        if (m_shared != nullptr && byteCount <= SharedValues::MaximumBytes) {
            char copy[SharedValues::MaximumBytes];
            const char *bytes = m_input.take(byteCount);
            if (bytes == nullptr) {
                if (!m_input.raw(copy, byteCount)) {
                    return false;
                }
                bytes = copy;
            }
            bits = SharedValues::shared(m_shared->bits, ShortKey(m, bytes, qsizetype(byteCount)),
                                        [&] { return QBitArray::fromBits(bytes, qsizetype(m)); });
            return true;
        }
        QByteArray bytes(qsizetype(byteCount), Qt::Uninitialized);
        if (!m_input.raw(bytes.data(), byteCount)) {
            return false;
        }
        bits = QBitArray::fromBits(bytes.constData(), qsizetype(m));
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

    // count bytes of UTF-16, more significant byte first; an odd last byte is dropped.
    static QString decodeString(const char *bytes, quint32 count)
    {
        QString result(qsizetype(count / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(bytes, result.size(), result.data());
        return result;
    }

    Input &m_input;
    SharedValues *m_shared;
    PointPool *m_pool;
};

// Reads the fields of a Stroke record up to its first non-field byte.
template<typename Input>
void readStrokeFields(RecordReader<Input> &reader, TavroChar &character)
{
    qint32 referenceHeight = 0;
    QPolygon points;
    QBitArray connections;
    char field = 0;
    while (reader.byte(field)) {
        bool complete = true;
        if (field == HeightField) {
            complete = reader.int32(referenceHeight);
        } else if (field == PointsField) {
            complete = reader.points(points);
        } else if (field == ConnectionsField) {
            complete = reader.bits(connections);
        } else {
            break;
        }
        if (!complete) {
            break;
        }
    }
    character.setReferenceHeight(referenceHeight);
    character.setStroke(std::move(points), std::move(connections));
}

template<typename Input>
void readTextFields(RecordReader<Input> &reader, TavroChar &character)
{
    QString text;
    char field = 0;
    while (reader.byte(field) && field == TextField) {
        if (!reader.string(text)) {
            break;
        }
    }
    character.setText(std::move(text));
}

// Consumes one record and fills the freshly made character from it.
template<typename Input>
void readRecord(RecordReader<Input> &reader, TavroChar &character)
{
    char kind = 0;
    if (!reader.byte(kind)) {
        return;
    }
    if (kind == StrokeMarker) {
        character.setKind(TavroChar::Stroke);
        readStrokeFields(reader, character);
    } else if (kind == TextMarker) {
        character.setKind(TavroChar::Text);
        readTextFields(reader, character);
    } else {
        // Any other first byte is a record of its own; the character stays as it was made.
        // No writer makes such a record, and none writes it back.
        reader.note(Damage::UnknownRecord, 1, uchar(kind));
    }
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const TavroChar &character)
{
    QByteArray record;
    RecordWriter(record).record(character);
    if (record.isEmpty()) {
        // A character of unknown kind is dropped from the file.
        return stream;
    }
    if (stream.writeRawData(record.constData(), int(record.size())) != record.size()) {
        stream.setStatus(QDataStream::WriteFailed);
    }
    return stream;
}

QDataStream &operator>>(QDataStream &stream, TavroChar &character)
{
    StreamInput input(stream);
    RecordReader<StreamInput> reader(input, nullptr);
    readRecord(reader, character);
    return stream;
}

bool TavroDocument::save(const QString &path) const
{
    QString error;
    return save(path, error);
}

bool TavroDocument::save(const QString &path, QString &error) const
{
    // Looked at before anything is written, so that not even the temporary file is made
    // beside a device; commitSaveFile() looks again at the end.
    const QString problem = saveTargetProblem(path);
    if (!problem.isEmpty()) {
        error = QStringLiteral("the file %1").arg(problem);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QByteArray buffer;
    buffer.reserve(ChunkSize + 4096);
    buffer.append(Header, HeaderSize);
    RecordWriter writer(buffer);
    int writeError = 0;
    const auto writeBuffer = [&] {
        errno = 0;
        const bool written = file.write(buffer) == buffer.size();
        writeError = errno;
        buffer.resize(0);
        return written;
    };
    bool written = true;
    for (const TavroChar &character : m_chars) {
        writer.record(character);
        if (buffer.size() >= ChunkSize && !writeBuffer()) {
            written = false;
            break;
        }
    }
    if (!written || !writeBuffer()) {
        // Taken now: the file's error string is replaced once the write is cancelled.
        error = writeErrorText(file, writeError);
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, &error);
}

namespace {

PageReadResult unreadable(const QString &reason)
{
    PageReadResult result;
    result.status = PageReadResult::Unreadable;
    result.reason = reason;
    return result;
}

PageReadResult damaged(qint64 offset, const QString &reason)
{
    PageReadResult result;
    result.status = PageReadResult::Damaged;
    result.damageOffset = offset;
    result.reason = reason;
    return result;
}

QString describeDamage(Damage damage, quint32 value, const QString &readError)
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
    case Damage::UnknownRecord:
        return QStringLiteral("holds a byte (0x%1) that starts no record")
            .arg(value, 2, 16, QLatin1Char('0'));
    case Damage::ReadError:
        return QStringLiteral("could not be read to its end (%1)").arg(readError);
    }
    return QString();
}

} // namespace

bool TavroDocument::load(const QString &path)
{
    PageReadResult result;
    return load(path, result);
}

bool TavroDocument::load(const QString &path, PageReadResult &result)
{
    QFile file;
    const FileStatus status = FileStatus::openForReading(path, file);
    if (status.kind != FileStatus::Regular) {
        result = status.exists() ? unreadable(status.reason) : PageReadResult();
        return false;
    }
    ChunkedFileInput input(file);

    // Comparing the raw header bytes needs no allocation whatever count the file holds.
    char bytes[HeaderSize];
    const qint64 headerRead = qMin(qint64(HeaderSize), file.size());
    if (!input.raw(bytes, headerRead) || headerRead < HeaderSize
        || std::memcmp(bytes, Header, size_t(HeaderSize)) != 0) {
        reset();
        const qint64 versionOffset = HeaderSize - 1;
        if (input.damage() == Damage::ReadError) {
            result = damaged(0, describeDamage(Damage::ReadError, 0, input.readError()));
        } else if (headerRead == 0) {
            result = damaged(0, QStringLiteral("is empty"));
        } else if (std::memcmp(bytes, Header, size_t(qMin(headerRead, versionOffset))) != 0) {
            result = damaged(0, QStringLiteral("does not start as a page file does"));
        } else if (headerRead < HeaderSize) {
            result = damaged(headerRead, QStringLiteral("is too short to be a page file"));
        } else {
            result = damaged(versionOffset,
                             QStringLiteral("is of format version %1, which this program "
                                            "does not know")
                                 .arg(int(uchar(bytes[versionOffset]))));
        }
        return false;
    }

    m_chars.clear();
    noteWholesaleChange();
    SharedValues shared;
    PointPool pool;
    RecordReader<ChunkedFileInput> reader(input, &shared, &pool);
    while (!input.atEnd()) {
        // Each record fills a default-constructed character in place.
        readRecord(reader, m_chars.emplaceBack());
        // A value cut off by the end, or a read error, ends the file here.
        if (input.failed()) {
            break;
        }
    }
    if (input.damage() == Damage::None) {
        result = PageReadResult();
        result.status = PageReadResult::Complete;
    } else {
        result = damaged(input.damageOffset(),
                         describeDamage(input.damage(), input.damageValue(), input.readError()));
    }
    return true;
}

// --- records without a file ----------------------------------------------------------------

namespace {

// Records already in memory, for PageRecords::read(): every value is taken in place.
class MemoryInput
{
public:
    explicit MemoryInput(QByteArrayView bytes)
        : m_begin(bytes.data())
        , m_next(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }

    bool atEnd() const { return m_next == m_end; }
    bool failed() const { return m_failed; }
    qint64 offset() const { return m_next - m_begin; }

    void note(Damage damage, qint64 back, quint32 value)
    {
        if (m_damage == Damage::None) {
            m_damage = damage;
            m_damageOffset = offset() - back;
            m_damageValue = value;
        }
    }
    Damage damage() const { return m_damage; }
    qint64 damageOffset() const { return m_damageOffset; }
    quint32 damageValue() const { return m_damageValue; }

    const char *take(qint64 n)
    {
        if (m_end - m_next < n) {
            return nullptr;
        }
        const char *bytes = m_next;
        m_next += n;
        return bytes;
    }

    bool byte(char &b)
    {
        if (m_next == m_end) {
            return fail();
        }
        b = *m_next++;
        return true;
    }

    bool raw(char *data, qint64 n)
    {
        const char *bytes = take(n);
        if (bytes == nullptr) {
            m_next = m_end;
            return fail();
        }
        std::memcpy(data, bytes, size_t(n));
        return true;
    }

    bool fits(qint64 n) const { return n <= left(); }
    qint64 left() const { return m_end - m_next; }

    bool cutOff(quint32 count)
    {
        note(Damage::CountPastEnd, 4, count);
        m_next = m_end;
        return fail();
    }

private:
    bool fail()
    {
        note(Damage::CutOff, 0, 0);
        m_failed = true;
        return false;
    }

    const char *const m_begin;
    const char *m_next;
    const char *const m_end;
    bool m_failed = false;
    Damage m_damage = Damage::None;
    qint64 m_damageOffset = -1;
    quint32 m_damageValue = 0;
};

} // namespace

void PageRecords::append(QByteArray &bytes, const QList<TavroChar> &characters, qsizetype from,
                         qsizetype count)
{
    const qsizetype begin = qMax(from, qsizetype(0));
    const qsizetype end = count < 0 ? characters.size() : qMin(characters.size(), from + count);
    // About the records' size first, so that the bytes grow once: a glyph has about as many
    // connection bits as points, and counting them would read every glyph's bit array.
    qsizetype size = bytes.size();
    for (qsizetype i = begin; i < end; ++i) {
        const TavroChar &character = characters.at(i);
        if (character.kind() == TavroChar::Stroke) {
            const qsizetype points = character.points().size();
            size += 17 + points * 8 + (points + 7) / 8;
        } else if (character.kind() == TavroChar::Text) {
            size += 7 + character.text().size() * 2;
        }
    }
    bytes.reserve(size);
    RecordWriter writer(bytes);
    for (qsizetype i = begin; i < end; ++i) {
        writer.record(characters.at(i));
    }
}

PageRecords::Read PageRecords::read(QByteArrayView records, qsizetype maximumCharacters)
{
    Read result;
    // A glyph as a pen leaves it takes over a hundred bytes; a guess that spares the list
    // most of its growth, and that no count in the records can raise.
    result.characters.reserve(qMin(records.size() / 64, maximumCharacters));
    MemoryInput input(records);
    SharedValues shared;
    PointPool pool;
    RecordReader<MemoryInput> reader(input, &shared, &pool);
    while (!input.atEnd() && input.damage() == Damage::None) {
        if (result.characters.size() >= maximumCharacters) {
            result.damageOffset = input.offset();
            result.damage = QStringLiteral("holds more than %1 characters").arg(maximumCharacters);
            return result;
        }
        readRecord(reader, result.characters.emplaceBack());
    }
    if (input.damage() != Damage::None) {
        result.damageOffset = input.damageOffset();
        result.damage = describeDamage(input.damage(), input.damageValue(), QString());
    }
    return result;
}
