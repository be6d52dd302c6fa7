// The clipboard's characters go through the page file's own codec, so the bytes of a run
// are those its characters have in a page file, and the clipboard is read by the page
// file's rules: fields in any order are taken, anything the page reader counts as damage
// refuses the whole run.

#include "charactercodec.h"

#include "pagecodec.h"

#include <algorithm>
#include <cstring>

namespace CharacterCodec {

namespace {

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

namespace {

template<typename Characters>
QByteArray encodeRun(const Characters &characters, qsizetype from, qsizetype count)
{
    QByteArray bytes = PageCodec::encode(QList<TavroChar>());
    from = qBound(qsizetype(0), from, characters.size());
    count = qBound(qsizetype(0), count, characters.size() - from);
    for (qsizetype i = from; i < from + count; ++i) {
        const TavroChar &character = characters.at(i);
        if (carried(character)) {
            PageCodec::appendRecord(bytes, character);
        }
    }
    return bytes;
}

} // namespace

QByteArray encode(const QList<TavroChar> &characters, qsizetype from, qsizetype count)
{
    return encodeRun(characters, from, count);
}

QByteArray encode(const TavroCharList &characters, qsizetype from, qsizetype count)
{
    return encodeRun(characters, from, count);
}

Decoded decode(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return refused(QStringLiteral("is empty"));
    }
    PageCodec::Decoded read = PageCodec::decode(bytes);
    if (!read.isPageFile) {
        return refused(QStringLiteral("does not start as Tavro's characters do"));
    }
    if (!read.result.isComplete()) {
        return refused(read.result.reason);
    }
    if (read.characters.size() > MaximumCharacters) {
        return refused(QStringLiteral("holds more than %1 characters").arg(MaximumCharacters));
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
