// The clipboard's characters go through the page file's own codec, so the bytes of a run
// are those its characters have in a page file, and the clipboard is read by the page
// file's rules: fields in any order are taken, anything the page reader counts as damage
// refuses the whole run.

#include "charactercodec.h"

#include "pagecodec.h"
#include "taskqueue.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Characters in a row that are encoded by one task.
constexpr qsizetype PieceCharacters = TavroCharList::ChunkSize;

// Characters in a row of a run, and their records once encoded.
struct Piece
{
    const TavroChar *begin = nullptr;
    const TavroChar *end = nullptr;
    QByteArray records;
};

// About the bytes of the character's record in a page file: room to reserve, so that the
// records are written without the buffer growing on the way. A wrong figure costs only time.
qsizetype recordSizeHint(const TavroChar &character)
{
    if (character.kind() == TavroChar::Stroke) {
        const PackedGlyph glyph = character.glyph();
        return 17 + 8 * glyph.pointCount() + (glyph.bitCount() + 7) / 8;
    }
    return 7 + 2 * character.text().size();
}

void appendRecords(QByteArray &bytes, const TavroChar *begin, const TavroChar *end)
{
    qsizetype size = bytes.size();
    for (const TavroChar *character = begin; character != end; ++character) {
        size += carried(*character) ? recordSizeHint(*character) : 0;
    }
    bytes.reserve(size);
    for (const TavroChar *character = begin; character != end; ++character) {
        if (carried(*character)) {
            PageCodec::appendRecord(bytes, *character);
        }
    }
}

// The header and the pieces' records in order. The pieces are encoded on the thread pool,
// then copied into bytes allocated once at their joint size, again a piece a task.
QByteArray encodePieces(std::vector<Piece> &pieces)
{
    QByteArray bytes = PageCodec::encode(QList<TavroChar>());
    if (pieces.size() == 1) {
        appendRecords(bytes, pieces.front().begin, pieces.front().end);
        return bytes;
    }
    {
        TaskQueue queue;
        for (Piece &piece : pieces) {
            queue.add([&piece] { appendRecords(piece.records, piece.begin, piece.end); });
        }
        queue.wait();
    }
    qsizetype size = bytes.size();
    for (const Piece &piece : pieces) {
        size += piece.records.size();
    }
    const qsizetype headerSize = bytes.size();
    bytes.resize(size);
    char *out = bytes.data() + headerSize;
    TaskQueue queue;
    for (Piece &piece : pieces) {
        // The task frees the piece's records, which may be before this loop goes on.
        const qsizetype pieceSize = piece.records.size();
        queue.add([&piece, out, pieceSize] {
            std::memcpy(out, piece.records.constData(), size_t(pieceSize));
            piece.records = QByteArray();
        });
        out += pieceSize;
    }
    queue.wait();
    return bytes;
}

void addPieces(std::vector<Piece> &pieces, const TavroChar *begin, const TavroChar *end)
{
    while (begin != end) {
        const TavroChar *pieceEnd = begin + qMin(qsizetype(end - begin), PieceCharacters);
        pieces.push_back(Piece { begin, pieceEnd, QByteArray() });
        begin = pieceEnd;
    }
}

void clampRun(qsizetype size, qsizetype &from, qsizetype &count)
{
    from = qBound(qsizetype(0), from, size);
    count = qBound(qsizetype(0), count, size - from);
}

} // namespace

QByteArray encode(const QList<TavroChar> &characters, qsizetype from, qsizetype count)
{
    clampRun(characters.size(), from, count);
    std::vector<Piece> pieces;
    pieces.reserve(size_t(count / PieceCharacters + 1));
    addPieces(pieces, characters.constData() + from, characters.constData() + from + count);
    return encodePieces(pieces);
}

QByteArray encode(const TavroCharList &characters, qsizetype from, qsizetype count)
{
    clampRun(characters.size(), from, count);
    std::vector<Piece> pieces;
    pieces.reserve(size_t(count / PieceCharacters + characters.chunkCount() + 1));
    qsizetype chunkStart = 0;
    const qsizetype to = from + count;
    for (qsizetype k = 0; k < characters.chunkCount() && chunkStart < to; ++k) {
        const TavroCharList::ChunkView chunk = characters.chunk(k);
        const qsizetype chunkEnd = chunkStart + chunk.size();
        if (chunkEnd > from) {
            const qsizetype first = qMax(from, chunkStart) - chunkStart;
            const qsizetype last = qMin(to, chunkEnd) - chunkStart;
            addPieces(pieces, chunk.constData() + first, chunk.constData() + last);
        }
        chunkStart = chunkEnd;
    }
    return encodePieces(pieces);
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
