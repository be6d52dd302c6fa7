#ifndef RECORDSTREAM_H
#define RECORDSTREAM_H

// One page-file record per character through a QDataStream, for the fuzzer and the tests
// that check the page codec record by record; the program itself reads and writes whole
// pages through PageCodec.

#include "pagecodec.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QDataStream>

// Writes the character's record; a character of unknown kind has none.
inline QDataStream &operator<<(QDataStream &stream, const TavroChar &character)
{
    QByteArray record;
    PageCodec::appendRecord(record, character);
    if (!record.isEmpty()
        && stream.writeRawData(record.constData(), int(record.size())) != record.size()) {
        stream.setStatus(QDataStream::WriteFailed);
    }
    return stream;
}

// Reads one record into character. A record cut off by the end sets ReadPastEnd, with the
// fields read before the cut; a byte that starts no record is consumed and sets
// ReadCorruptData, leaving the character as it was.
inline QDataStream &operator>>(QDataStream &stream, TavroChar &character)
{
    QIODevice *device = stream.device();
    if (device == nullptr) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return stream;
    }
    // A buffer's bytes are read in place; any other device's are looked at without copying
    // the whole rest of it for every record.
    QByteArray peeked;
    QByteArrayView rest;
    if (const auto *buffer = qobject_cast<const QBuffer *>(device)) {
        rest = QByteArrayView(buffer->data()).sliced(qsizetype(buffer->pos()));
    } else {
        peeked = device->peek(device->bytesAvailable());
        rest = peeked;
    }
    const PageCodec::RecordRead read = PageCodec::decodeRecord(rest, character);
    switch (read.outcome) {
    case PageCodec::RecordRead::Read:
        device->skip(read.consumed);
        break;
    case PageCodec::RecordRead::RanOut:
        device->skip(read.consumed);
        stream.setStatus(QDataStream::ReadPastEnd);
        break;
    case PageCodec::RecordRead::NoRecord:
        device->skip(1);
        stream.setStatus(QDataStream::ReadCorruptData);
        break;
    }
    return stream;
}

#endif // RECORDSTREAM_H
