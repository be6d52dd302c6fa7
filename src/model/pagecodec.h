#ifndef PAGECODEC_H
#define PAGECODEC_H

#include "pagereadresult.h"
#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>

// The bytes of a page file, both ways, without any file: the header (the string "TAVRO" and
// the version byte 0) and one record per character. Reading is tolerant as the format's
// rules say and bounded: every count is checked against the bytes that are left before
// anything is allocated, so a damaged file never costs more than a small multiple of its
// size, and the first byte that starts no record ends the page there.
class PageCodec
{
public:
    static constexpr qint64 HeaderBytes = PageReadResult::HeaderBytes;

    // The header and one record for each character (none for a character of unknown kind).
    static QByteArray encode(const QList<TavroChar> &characters);
    static QByteArray encode(const TavroCharList &characters);
    // Appends the one character's record to bytes.
    static void appendRecord(QByteArray &bytes, const TavroChar &character);

    struct Decoded
    {
        // False when the bytes do not start with a page file's header: nothing was read.
        bool isPageFile = false;
        // The characters read, as the file holds them: no end marker is added.
        QList<TavroChar> characters;
        // Complete, or Damaged with the offset and the words for the first damage found.
        PageReadResult result;
        // The damage is that the bytes ran out inside a record or a count: a file cut short
        // by a failed read looks like this.
        bool ranOut = false;
    };
    // Reads the whole of a page file's bytes.
    static Decoded decode(QByteArrayView bytes);

    struct RecordRead
    {
        enum Outcome {
            Read, // one record read, maybe damaged inside (an odd text count)
            RanOut, // the bytes end inside the record; what was read before is set
            NoRecord, // the first byte starts no record; nothing is consumed or set
        };
        Outcome outcome = Read;
        qsizetype consumed = 0;
    };
    // Reads one record from the start of bytes (which follow the header) into character.
    static RecordRead decodeRecord(QByteArrayView bytes, TavroChar &character);
};

// Reads a page file's bytes in pieces, as they come from a file, with no more than a piece
// and the characters in memory; gives what PageCodec::decode() gives for the whole.
class PageDecoder
{
public:
    // The characters go into storage, emptied first: a list that held the previous page
    // keeps its allocation, so a page loaded over another grows no new one.
    explicit PageDecoder(QList<TavroChar> storage = {});
    ~PageDecoder();

    // Reads the records in bytes, which follow what was fed before; `more` is how many of
    // the file's bytes follow them. Returns how many of the bytes were used: the rest
    // starts a record that goes on in the bytes to come, and is fed again in front of them.
    // With more == 0, or once the page has ended, every byte counts as used.
    qsizetype feed(QByteArrayView bytes, qint64 more);
    // True once the page has ended: damage found, or the last byte fed.
    bool finished() const;
    // What was read; the decoder starts afresh.
    PageCodec::Decoded take();

private:
    struct State;
    std::unique_ptr<State> d;
};

#endif // PAGECODEC_H
