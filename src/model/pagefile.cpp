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

#include "tavrodocument.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

const char StrokeMarker = 'H';
const char TextMarker = 'S';
const char HeightField = 'H';
const char PointsField = 'P';
const char ConnectionsField = 'C';
const char TextField = 'T';
const char RecordEnd = 'E';

const quint32 NullStringCount = 0xFFFFFFFFu;
const char Magic[] = "TAVRO";
const qint8 FormatVersion = 0;

// Encodes one record into a buffer, so that a record costs one write to the device.
class RecordWriter
{
public:
    explicit RecordWriter(QByteArray &buffer)
        : m_buffer(buffer)
    {
        m_buffer.clear();
    }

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

private:
    QByteArray &m_buffer;
};

// Reads the values of one record. Every read checks the bytes left before it allocates;
// a value cut off by the end of the input consumes what is left, sets ReadPastEnd and
// returns false, which ends the record.
class RecordReader
{
public:
    explicit RecordReader(QDataStream &stream)
        : m_stream(stream)
    {
    }

    bool byte(char &b) { return raw(&b, 1); }

    bool int32(qint32 &value)
    {
        char bytes[4];
        if (!raw(bytes, 4)) {
            return false;
        }
        value = qFromBigEndian<qint32>(bytes);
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
        if (!fits(count)) {
            return cutOff();
        }
        // An odd count cannot come from a writer; its last byte is read and dropped.
        QString result(qsizetype(count / 2), Qt::Uninitialized);
        if (!raw(reinterpret_cast<char *>(result.data()), qint64(count / 2) * 2)) {
            return false;
        }
        qFromBigEndian<quint16>(result.constData(), result.size(), result.data());
        if (count % 2 != 0) {
            char dropped;
            if (!byte(dropped)) {
                return false;
            }
        }
        text = result;
        return true;
    }

    bool points(QPolygon &points)
    {
        quint32 n = 0;
        if (!count32(n)) {
            return false;
        }
        if (!fits(qint64(n) * 8)) {
            return cutOff();
        }
        QPolygon result(static_cast<qsizetype>(n));
        if (!raw(reinterpret_cast<char *>(result.data()), qint64(n) * 8)) {
            return false;
        }
        qFromBigEndian<qint32>(result.constData(), qsizetype(n) * 2, result.data());
        points = result;
        return true;
    }

    bool bits(QBitArray &bits)
    {
        quint32 m = 0;
        if (!count32(m)) {
            return false;
        }
        const qint64 byteCount = (qint64(m) + 7) / 8;
        if (!fits(byteCount)) {
            return cutOff();
        }
        QByteArray bytes(qsizetype(byteCount), Qt::Uninitialized);
        if (!raw(bytes.data(), byteCount)) {
            return false;
        }
        bits = QBitArray::fromBits(bytes.constData(), qsizetype(m));
        return true;
    }

private:
    bool count32(quint32 &count)
    {
        char bytes[4];
        if (!raw(bytes, 4)) {
            return false;
        }
        count = qFromBigEndian<quint32>(bytes);
        return true;
    }

    // Whether the input still holds n bytes. A sequential device counts only what it has
    // buffered, which keeps hostile counts from turning into allocations there as well.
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

    bool cutOff()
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

    QDataStream &m_stream;
};

// Reads the fields of a Stroke record up to its first non-field byte.
void readStrokeFields(RecordReader &reader, TavroChar &character)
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
    character.setStroke(points, connections);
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
    character.setText(text);
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const TavroChar &character)
{
    QByteArray record;
    RecordWriter writer(record);
    if (character.kind() == TavroChar::Stroke) {
        writer.byte(StrokeMarker);
        writer.byte(HeightField);
        writer.int32(character.referenceHeight());
        writer.byte(PointsField);
        writer.points(character.points());
        writer.byte(ConnectionsField);
        writer.bits(character.connections());
        writer.byte(RecordEnd);
    } else if (character.kind() == TavroChar::Text) {
        writer.byte(TextMarker);
        writer.byte(TextField);
        writer.string(character.text());
        writer.byte(RecordEnd);
    } else {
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
    RecordReader reader(stream);
    char kind = 0;
    if (!reader.byte(kind)) {
        return stream;
    }
    if (kind == StrokeMarker) {
        character.setKind(TavroChar::Stroke);
        readStrokeFields(reader, character);
    } else if (kind == TextMarker) {
        character.setKind(TavroChar::Text);
        readTextFields(reader, character);
    }
    // Any other first byte is a record of its own; the character stays as it was made.
    return stream;
}

bool TavroDocument::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_2_1);
    stream << QString(QLatin1String(Magic)) << FormatVersion;
    for (const TavroChar &character : m_chars) {
        stream << character;
    }
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TavroDocument::load(const QString &path)
{
    QFile file(path);
    // Only a regular file can be a page file: a pipe or a device could feed bytes forever.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) {
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_2_1);

    // "TAVRO" as a string is its count 10 and five UTF-16 code units; comparing the raw
    // bytes needs no allocation whatever count the file holds.
    static const char header[] = "\0\0\0\x0a\0T\0A\0V\0R\0O\0";
    const int headerSize = int(sizeof(header)) - 1;
    char bytes[sizeof(header) - 1];
    if (stream.readRawData(bytes, headerSize) != headerSize
        || memcmp(bytes, header, size_t(headerSize)) != 0) {
        reset();
        return false;
    }

    m_chars.clear();
    while (!stream.atEnd()) {
        TavroChar character;
        stream >> character;
        m_chars.append(character);
        // A value cut off by the end, or a read error, ends the file here.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
    }
    return true;
}
