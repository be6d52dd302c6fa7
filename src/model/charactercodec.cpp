// The clipboard's characters reuse the page file's record operators (pagefile.cpp), so the
// bytes of a run are those its characters have in a page file. The operators read as
// leniently as a page file must be read; the clipboard is held to the writer's own bytes
// by writing the decoded run again and comparing.

#include "charactercodec.h"

#include <QBuffer>
#include <QDataStream>

#include <cstring>

namespace CharacterCodec {

namespace {

// A page file's header: the string "TAVRO" as a QDataStream writes it, and version 0.
const char Header[] = "\0\0\0\x0a\0T\0A\0V\0R\0O\0";
const qsizetype HeaderSize = qsizetype(sizeof(Header)) - 1;

// The run is written again in pieces of about this size for the comparison, so that it
// never needs a second copy of the whole payload.
const qsizetype ComparePiece = 64 * 1024;

bool carried(const TavroChar &character)
{
    return character.kind() != TavroChar::Unknown && !character.isEndMarker();
}

Decoded refused(const QString &problem)
{
    Decoded result;
    result.problem = problem;
    return result;
}

// Whether the records of the run are exactly `records`.
bool writtenAs(const QList<TavroChar> &run, QByteArrayView records)
{
    QByteArray piece;
    qsizetype compared = 0;
    const auto matches = [&] {
        if (piece.size() > records.size() - compared
            || std::memcmp(piece.constData(), records.data() + compared, size_t(piece.size()))
                != 0) {
            return false;
        }
        compared += piece.size();
        piece.resize(0);
        return true;
    };
    QDataStream stream(&piece, QIODevice::WriteOnly);
    for (const TavroChar &character : run) {
        stream << character;
        if (piece.size() >= ComparePiece) {
            if (!matches()) {
                return false;
            }
            stream.device()->seek(0);
        }
    }
    return matches() && compared == records.size();
}

} // namespace

QByteArray encode(const QList<TavroChar> &run)
{
    QByteArray bytes(Header, HeaderSize);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QDataStream stream(&buffer);
    for (const TavroChar &character : run) {
        if (carried(character)) {
            stream << character;
        }
    }
    return bytes;
}

Decoded decode(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return refused(QStringLiteral("is empty"));
    }
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Header, size_t(HeaderSize)) != 0) {
        return refused(QStringLiteral("does not start as Tavro's characters do"));
    }
    const QByteArrayView records = bytes.sliced(HeaderSize);
    // Read in place: the operators check every count against the bytes left before they
    // allocate, so no count in the data can ask for more memory than the data's size.
    QByteArray view = QByteArray::fromRawData(records.data(), records.size());
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);

    Decoded result;
    while (!buffer.atEnd()) {
        if (result.characters.size() >= MaximumCharacters) {
            return refused(QStringLiteral("holds more than %1 characters").arg(MaximumCharacters));
        }
        TavroChar character;
        stream >> character;
        if (stream.status() != QDataStream::Ok) {
            return refused(QStringLiteral("ends inside a record"));
        }
        if (character.kind() == TavroChar::Unknown) {
            return refused(QStringLiteral("holds a byte that starts no record"));
        }
        if (character.isEndMarker()) {
            return refused(QStringLiteral("holds an end marker"));
        }
        result.characters.append(std::move(character));
    }
    if (!writtenAs(result.characters, records)) {
        return refused(QStringLiteral("holds records that Tavro does not write"));
    }
    return result;
}

} // namespace CharacterCodec
