#ifndef CHARACTERCODEC_H
#define CHARACTERCODEC_H

#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A run of characters as bytes, for the clipboard: a page file's header followed by the
// characters' page-file records, exactly as a page file would hold them, without an end
// marker. Clipboard bytes come from outside: decoding reads them as a page file is read,
// and any damage a page file can have (or an end marker) gives no characters and a reason.
namespace CharacterCodec {

// The clipboard format that carries these bytes.
inline QString mimeType()
{
    return QStringLiteral("application/x-tavro-characters");
}

// Characters in one run at most: ten times a long page. Decoding never holds more memory
// than a small multiple of the bytes it is given.
constexpr int MaximumCharacters = 1000000;

// The bytes of the run; end markers and characters of unknown kind are left out, as no run
// can be pasted with them.
QByteArray encode(const QList<TavroChar> &run);
// The same for the characters from .. from + count - 1 of a list.
QByteArray encode(const QList<TavroChar> &characters, qsizetype from, qsizetype count);
QByteArray encode(const TavroCharList &characters, qsizetype from, qsizetype count);

struct Decoded
{
    QList<TavroChar> characters;
    // Why the bytes gave no characters, in words that follow "the data" ("ends inside a
    // record"); empty when they gave the run (which may then be empty).
    QString problem;

    bool isValid() const { return problem.isEmpty(); }
};

Decoded decode(QByteArrayView bytes);

} // namespace CharacterCodec

#endif // CHARACTERCODEC_H
