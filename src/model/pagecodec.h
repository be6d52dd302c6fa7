#ifndef PAGECODEC_H
#define PAGECODEC_H

#include "pagereadresult.h"
#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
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

    template<typename Characters>
    struct DecodedAs
    {
        // False when the bytes do not start with a page file's header: nothing was read.
        bool isPageFile = false;
        // The characters read, as the file holds them: no end marker is added.
        Characters characters;
        // Complete, or Damaged with the offset and the words for the first damage found.
        PageReadResult result;
        // The damage is that the bytes ran out inside a record or a count: a file cut short
        // by a failed read looks like this.
        bool ranOut = false;
    };
    using Decoded = DecodedAs<QList<TavroChar>>;
    // The same with the characters in chunks, as a document keeps them.
    using DecodedPage = DecodedAs<TavroCharList>;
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

// Reads a page file's bytes in pieces, as they come from a file, and gives what
// PageCodec::decode() gives for the whole. A first pass over each piece only finds where
// records end (and the damage, if any); the records are made into characters a chunk at a
// time by tasks on the thread pool, while the next pieces are read. Memory holds the
// characters and the pieces of the bytes whose characters are not yet made.
class PageDecoder
{
public:
    PageDecoder();
    ~PageDecoder();

    // Reads the records in bytes, which follow what was fed before; `more` is how many of
    // the file's bytes follow them. A record that goes on in the bytes to come is kept and
    // read once they are there, so every byte counts as used: returns bytes.size().
    qsizetype feed(QByteArrayView bytes, qint64 more);
    // The same without a copy: room() gives space to read the next bytes into in place, up
    // to `wanted` of them (set to how many fit, at least one); commit() then takes the `got`
    // bytes put there, with `more` of the file's bytes behind them.
    char *room(qsizetype &wanted);
    void commit(qsizetype got, qint64 more);
    // The whole of a page's bytes as the only feed, without a copy: the bytes must stay as
    // they are until take().
    void feedWhole(QByteArrayView bytes);
    // Frees these characters (of a page read before, shared with nothing) on the pool's
    // threads while the page is read.
    void freeMeanwhile(TavroCharList characters);
    // Runs the task on the threads that read the records, ahead of the records waiting: work
    // the bytes to come wait for, such as reading them.
    void runFirst(std::function<void()> task);
    // True once the page has ended: damage found, or the last byte fed.
    bool finished() const;
    // What was read, once every character is made; the decoder starts afresh.
    PageCodec::DecodedPage takePage();
    // The same as one plain list.
    PageCodec::Decoded take();

private:
    struct State;
    std::unique_ptr<State> d;
};

#endif // PAGECODEC_H
