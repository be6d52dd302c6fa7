#ifndef PAGEDECODERSTATE_H
#define PAGEDECODERSTATE_H

#include "pagecodec.h"
#include "pagedamage.h"
#include "recordrun.h"
#include "slabpool.h"
#include "taskqueue.h"

#include <QThreadPool>

#include <deque>
#include <memory>

// What a PageDecoder holds while a page is fed: the slab the bytes go into, where the first
// pass has got to, and the runs it has found, read by tasks on the thread pool.
struct PageDecoder::State
{
    // Ends the run's part in the slab at `end`, with `more` of the file's bytes behind it.
    void endPart(qsizetype end, qint64 more);

    // Hands the run found so far to a task; `help` false leaves it for take() to read.
    void endRun(qsizetype end, qint64 more, bool help);

    // A slab with room for n bytes more, holding the bytes not yet found to be whole records.
    void newSlab(qsizetype n);

    // A run is a chunk of records; in the last bytes of a long file it is a smaller part of
    // one, so that the last runs, which everything waits for, are read on every thread at
    // once. A page of one chunk stays one chunk.
    qsizetype runLimit(qsizetype filled, qint64 more) const;

    // The first pass over the bytes from `scanned` on: finds where records end, notes the
    // damage and ends a run at every chunk of records, exactly as the reader would read them.
    void scan(qint64 more);

    // One record that is not plain, read the general way from `scanned`: damage, a record
    // that goes on in the bytes to come, fields in another order. False when the page ended
    // or the record needs more bytes.
    bool scanRecord(qint64 more);

    // Takes the `got` bytes after `size` as fed, with `more` of the file's bytes behind them.
    void commit(qsizetype got, qint64 more);

    const int MaximumWaitingRuns = 2 * QThreadPool::globalInstance()->maxThreadCount();

    bool headerRead = false;
    PageReadResult headerResult;
    bool headerRanOut = false;
    PageFile::DamageNote damage;
    bool finished = false;

    // The slab bytes are fed into: null until the first, or the caller's bytes (feedWhole()).
    std::shared_ptr<PageFile::SlabPool> slabs = std::make_shared<PageFile::SlabPool>();
    std::shared_ptr<char[]> slabOwner;
    const char *slab = nullptr;
    qsizetype size = 0;
    qsizetype slabCapacity = 0;
    qint64 slabOffset = 0; // of the slab's first byte in the file
    qsizetype scanned = 0; // in the slab: where the next record starts
    qsizetype partStart = 0; // in the slab: where the current run's records start
    qsizetype partRecords = 0; // of the current run in this slab
    PageFile::Run run;

    std::deque<PageFile::Run> runs; // in the order of the file; a deque, so tasks may hold them
    // Last, so that it waits for the tasks before the runs they read go.
    TaskQueue tasks;
};

#endif // PAGEDECODERSTATE_H
