// The first pass over a page's bytes, which finds where its records end and what damage it
// holds, and hands its runs of records to the pool as it goes.

#include "pagedecoderstate.h"

#include "pagerecordreader.h"
#include "plainrecord.h"

using namespace PageFile;

qsizetype PageDecoder::State::runLimit(qsizetype filled, qint64 more) const
{
    constexpr qint64 LastBytes = 2 * 1024 * 1024;
    constexpr qsizetype LastRunRecords = TavroCharList::ChunkSize / 8;
    const bool last = (filled - scanned) + more < LastBytes && slabOffset + scanned > LastBytes;
    return last ? LastRunRecords : TavroCharList::ChunkSize;
}

void PageDecoder::State::scan(qint64 more)
{
    while (!finished) {
        // Plain records, the most of any page, are stepped over in a tight loop.
        const char *at = slab + scanned;
        const char *const end = slab + size;
        const qsizetype before = run.records;
        const qsizetype limit = runLimit(size, more);
        qsizetype records = before;
        qint64 packedBytes = run.packedBytes;
        while (records < limit) {
            const PlainRecord plain = plainRecord(at, end - at);
            if (plain.size == 0) {
                break;
            }
            packedBytes += plain.packedBytes;
            at += plain.size;
            ++records;
        }
        run.records = records;
        run.packedBytes = packedBytes;
        partRecords += records - before;
        scanned = at - slab;
        if (records >= limit) {
            endRun(scanned, 0, true);
        } else if (scanned == size || !scanRecord(more)) {
            return;
        }
    }
}

bool PageDecoder::State::scanRecord(qint64 more)
{
    ByteInput input(QByteArrayView(slab + scanned, size - scanned), slabOffset + scanned, more,
                    damage);
    if (!startsRecord(input.peek())) {
        // No writer makes such a byte; what follows it is not taken for characters.
        input.note(Damage::NoRecord, 0, uchar(input.peek()));
        finished = true;
        return false;
    }
    GlyphScratch unused;
    RecordReader skipper(input, nullptr, nullptr, unused, RecordReader::Skip);
    TavroChar ignored;
    readRecord(skipper, ignored);
    if (input.wantsMore()) {
        // The record goes on in the bytes to come: it is read again from its start.
        return false;
    }
    run.packedBytes += packedBytesOf(PlainRecord(), input.consumed());
    ++run.records;
    ++partRecords;
    scanned += input.consumed();
    // A value cut off by the end of the file ends the page here.
    if (input.failed()) {
        finished = true;
        return false;
    }
    if (run.records >= runLimit(size, more)) {
        endRun(scanned, 0, true);
    }
    return true;
}
