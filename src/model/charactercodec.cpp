// The clipboard's characters go through the page file's own record writer and reader
// (PageRecords), so the bytes of a run are those its characters have in a page file, and
// the clipboard is read by the page file's rules: fields in any order are taken, anything
// the page reader counts as damage refuses the whole run.

#include "charactercodec.h"

#include "pagerecords.h"

#include <algorithm>
#include <cstring>

namespace CharacterCodec {

namespace {

// A page file's header: the string "TAVRO" as a QDataStream writes it, and version 0.
const char Header[] = "\0\0\0\x0a\0T\0A\0V\0R\0O\0";
const qsizetype HeaderSize = qsizetype(sizeof(Header)) - 1;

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

} // namespace

QByteArray encode(const QList<TavroChar> &run)
{
    return encode(run, 0, run.size());
}

QByteArray encode(const QList<TavroChar> &characters, qsizetype from, qsizetype count)
{
    QByteArray bytes(Header, HeaderSize);
    from = qBound(qsizetype(0), from, characters.size());
    count = qBound(qsizetype(0), count, characters.size() - from);
    const auto begin = characters.cbegin() + from;
    const auto end = begin + count;
    if (std::all_of(begin, end, carried)) {
        PageRecords::append(bytes, characters, from, count);
        return bytes;
    }
    QList<TavroChar> kept;
    std::copy_if(begin, end, std::back_inserter(kept), carried);
    PageRecords::append(bytes, kept);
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
    PageRecords::Read read = PageRecords::read(records, MaximumCharacters);
    if (!read.isComplete()) {
        return refused(read.damage);
    }
    if (std::any_of(read.characters.cbegin(), read.characters.cend(),
                    [](const TavroChar &c) { return c.isEndMarker(); })) {
        return refused(QStringLiteral("holds an end marker"));
    }
    Decoded result;
    result.characters = std::move(read.characters);
    return result;
}

} // namespace CharacterCodec
