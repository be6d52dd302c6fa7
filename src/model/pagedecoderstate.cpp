#include "pagedecoderstate.h"

#include "pagefileformat.h"

#include <cstring>

using namespace PageFile;

void PageDecoder::State::endPart(qsizetype end, qint64 more)
{
    if (partRecords > 0) {
        run.parts.push_back({ slabOwner, QByteArrayView(slab + partStart, end - partStart),
                              slabOffset + partStart, more, partRecords });
    }
    partStart = end;
    partRecords = 0;
}

void PageDecoder::State::endRun(qsizetype end, qint64 more, bool help)
{
    endPart(end, more);
    if (run.records == 0) {
        return;
    }
    runs.push_back(std::move(run));
    run = Run();
    Run *found = &runs.back();
    tasks.add([found] { readRun(*found); }, help);
}

void PageDecoder::State::newSlab(qsizetype n)
{
    endPart(scanned, 0);
    const qsizetype carried = size - scanned;
    std::shared_ptr<char[]> fresh = slabs->take(carried + n);
    if (carried > 0) {
        std::memcpy(fresh.get(), slab + scanned, size_t(carried));
    }
    slabCapacity = qMax(SlabPool::SlabBytes, carried + n);
    slabOwner = std::move(fresh);
    slab = slabOwner.get();
    slabOffset += scanned;
    size = carried;
    scanned = 0;
    partStart = 0;
}

void PageDecoder::State::commit(qsizetype got, qint64 more)
{
    if (finished) {
        return;
    }
    size += got;
    if (!headerRead) {
        if (size < HeaderSize && more > 0) {
            return;
        }
        if (size < HeaderSize || std::memcmp(slab, Header, size_t(HeaderSize)) != 0) {
            headerResult = headerDamage(QByteArrayView(slab, size));
            headerRanOut = size < HeaderSize;
            finished = true;
            return;
        }
        headerRead = true;
        scanned = partStart = HeaderSize;
    }
    scan(more);
    if (more == 0) {
        finished = true;
    }
    if (finished) {
        // The last run is read by take(), on the thread that waits for it anyway.
        endRun(size, more, false);
        return;
    }
    // Runs are found faster than they are read when the pool is busy: this thread helps
    // then, so that the slabs waiting to be read stay few.
    while (tasks.waiting() > MaximumWaitingRuns) {
        tasks.runOne();
    }
}
