#include "pagecodec.h"

#include "glyphpacker.h"
#include "pagedecoderstate.h"

#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace PageFile;

namespace {

// A page is made in many allocations of a few hundred KiB, on several threads. glibc maps
// those afresh and trims its heaps as soon as a page is freed, so the next page would fault
// in every byte of its memory again. Allocations up to a glyph block's size come from the
// heap, and the heap keeps twice that when it is freed: what glibc's own adjustment makes of
// its thresholds once such a block has been freed, set from the start.
void keepFreedPagesAtHand()
{
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, GlyphPacker::BlockBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * GlyphPacker::BlockBytes);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

} // namespace

PageDecoder::PageDecoder()
    : d(std::make_unique<State>())
{
    keepFreedPagesAtHand();
}

PageDecoder::~PageDecoder() = default;

bool PageDecoder::finished() const
{
    return d->finished;
}

char *PageDecoder::room(qsizetype &wanted)
{
    // A slab's last bytes are used as long as they make a read worth its call.
    constexpr qsizetype SmallestRead = 64 * 1024;
    const qsizetype left = d->slabOwner == nullptr ? 0 : d->slabCapacity - d->size;
    if (left < qMin(wanted, SmallestRead)) {
        // A new slab comes from the pool, of its size, when the bytes it carries over leave
        // room there for a read worth its call.
        const qsizetype pooledRoom = SlabPool::SlabBytes - (d->size - d->scanned);
        if (pooledRoom >= qMin(wanted, SmallestRead)) {
            wanted = qMin(wanted, pooledRoom);
        }
        d->newSlab(wanted);
    } else {
        wanted = qMin(wanted, left);
    }
    return d->slabOwner.get() + d->size;
}

void PageDecoder::commit(qsizetype got, qint64 more)
{
    d->commit(got, more);
}

qsizetype PageDecoder::feed(QByteArrayView bytes, qint64 more)
{
    if (!d->finished) {
        qsizetype n = bytes.size();
        d->newSlab(n);
        char *to = d->slabOwner.get() + d->size;
        if (!bytes.isEmpty()) {
            std::memcpy(to, bytes.data(), size_t(bytes.size()));
        }
        d->commit(bytes.size(), more);
    }
    return bytes.size();
}

void PageDecoder::feedWhole(QByteArrayView bytes)
{
    if (d->slab != nullptr) {
        feed(bytes, 0);
        return;
    }
    d->slab = bytes.data();
    d->slabCapacity = bytes.size();
    d->commit(bytes.size(), 0);
}

void PageDecoder::freeMeanwhile(TavroCharList characters)
{
    // A few chunks a task: enough to be worth one, and as many tasks as there are threads.
    constexpr qsizetype ChunksPerTask = 8;
    QList<TavroCharList::Chunk> chunks = characters.takeChunks();
    for (qsizetype from = 0; from < chunks.size(); from += ChunksPerTask) {
        QList<TavroCharList::Chunk> some;
        for (qsizetype k = from; k < qMin(from + ChunksPerTask, chunks.size()); ++k) {
            some.append(std::move(chunks[k]));
        }
        d->tasks.add([some = std::move(some)]() mutable { some.clear(); });
    }
}

void PageDecoder::runFirst(std::function<void()> task)
{
    d->tasks.addFirst(std::move(task));
}

PageCodec::DecodedPage PageDecoder::takePage()
{
    PageCodec::DecodedPage decoded;
    if (!d->finished && d->headerRead) {
        d->endRun(d->scanned, 0, false);
    }
    d->tasks.wait();
    decoded.isPageFile = d->headerRead;
    for (Run &run : d->runs) {
        decoded.characters.appendChunk(std::move(run.characters));
    }
    if (!decoded.isPageFile) {
        decoded.result = d->headerResult;
        decoded.ranOut = d->headerRanOut;
    } else if (d->damage.kind == Damage::None) {
        decoded.result.status = PageReadResult::Complete;
    } else {
        decoded.result = damaged(d->damage.offset, describeDamage(d->damage.kind, d->damage.value));
        decoded.ranOut = d->damage.kind == Damage::CutOff || d->damage.kind == Damage::CountPastEnd;
    }
    d = std::make_unique<State>();
    return decoded;
}

PageCodec::Decoded PageDecoder::take()
{
    PageCodec::DecodedPage page = takePage();
    PageCodec::Decoded decoded;
    decoded.isPageFile = page.isPageFile;
    decoded.characters = page.characters.takeList();
    decoded.result = page.result;
    decoded.ranOut = page.ranOut;
    return decoded;
}
