#include "pngstripwriter.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// With Z_RLE the level only picks zlib's block sizes.
const int CompressionLevel = 6;
// Strips compressed ahead of the one being written, at most, for every thread that
// compresses; and the memory the queue of them may take.
const int StripsAheadPerWorker = 32;
const qint64 QueueBytes = qint64(32) * 1024 * 1024;
// Room for a strip's compressed bytes in the queue: a strip of a page picture takes one or
// two kilobytes, and one that takes more is kept in memory of its own.
const qsizetype SlotBytes = 8 * 1024;
// Runs of strips handed to every worker over the whole picture, at least.
const int BatchesPerWorker = 4;

// A strip's compressed bytes, and its place in the queue between the threads that compress
// and the one that writes. Its buffer is made before any thread starts and serves every
// strip that takes its place: memory unmapped while threads run would interrupt all of
// them.
struct CompressedStrip
{
    Bytef *room = nullptr; // SlotBytes
    std::vector<Bytef> larger; // for bytes beyond the room, rarely
    qsizetype size = 0;
    uLong adler = 0;
    qint64 rawBytes = 0;
    uLong crc = 0; // of its IDAT chunk's type and data up to the strip's bytes
    bool ok = false;
    bool ready = false; // guarded by the writer's mutex

    const Bytef *bytes() const { return size <= SlotBytes ? room : larger.data(); }
    void keep(const Bytef *compressed, qsizetype bytes)
    {
        size = bytes;
        if (bytes <= SlotBytes) {
            std::copy(compressed, compressed + bytes, room);
        } else {
            larger.assign(compressed, compressed + bytes);
        }
    }
};

// The Adler-32 of the scanlines, as adler32_z() gives it, 16 bytes at a time with SSE2
// where there is SSE2. Over n bytes x_0 .. x_{n-1} the sums grow to a + sum x_t and
// b + n * a + sum (n - t) * x_t; for 16-byte chunks c of sums S_c that weight is
// 16 * (the chunks after c) + (16 - i) for byte i of the chunk, so b gains 16 times the
// running sum of the chunks before each chunk, plus each chunk's bytes weighted 16 .. 1.
uLong adler32OfScanlines(const PngStripWriter::Scanlines &scanlines)
{
    uLong adler = adler32_z(0, nullptr, 0);
    if (scanlines.data == nullptr) {
        return adler;
    }
    const uchar *at = scanlines.data;
    qsizetype left = scanlines.size;
#if defined(__SSE2__)
    const quint64 Modulus = 65521;
    // 256 chunks keep every lane well within its bits before the sums are reduced.
    const qsizetype ChunksABlock = 256;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    quint64 a = adler & 0xffff;
    quint64 b = adler >> 16;
    while (left >= 16) {
        const qsizetype chunks = qMin(left / 16, ChunksABlock);
        __m128i sums = zero; // byte sums of the chunks so far, two 64-bit lanes
        __m128i before = zero; // the running sums before each chunk, added up
        __m128i weighted = zero; // 32-bit lanes
        for (qsizetype c = 0; c < chunks; ++c) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * c));
            before = _mm_add_epi64(before, sums);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
        }
        alignas(16) quint64 sumLanes[2];
        alignas(16) quint64 beforeLanes[2];
        alignas(16) quint32 weightedLanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(sumLanes), sums);
        _mm_store_si128(reinterpret_cast<__m128i *>(beforeLanes), before);
        _mm_store_si128(reinterpret_cast<__m128i *>(weightedLanes), weighted);
        const quint64 bytes = quint64(chunks) * 16;
        b += bytes % Modulus * a + 16 * (beforeLanes[0] + beforeLanes[1]) + weightedLanes[0]
            + weightedLanes[1] + weightedLanes[2] + weightedLanes[3];
        a += sumLanes[0] + sumLanes[1];
        a %= Modulus;
        b %= Modulus;
        at += bytes;
        left -= qsizetype(bytes);
    }
    adler = uLong(b << 16 | a);
#endif
    return adler32_z(adler, at, size_t(left));
}

// Memory for one worker's zlib stream, carved out of a block made before any thread starts:
// a worker that allocated it itself would set up an allocator arena of its own, and its
// mappings would hold up every other thread's start and page faults.
class StreamMemory
{
public:
    // What deflateInit2() asks for at a 32 KiB window and memory level 8: its state, the
    // window, two hash tables and the pending buffer, each well below 64 KiB + 64 bytes.
    static constexpr qsizetype Bytes = 5 * (64 * 1024 + 64);

    explicit StreamMemory(Bytef *block)
        : m_block(block)
    {
    }

    static voidpf allocate(voidpf opaque, uInt items, uInt size)
    {
        auto *memory = static_cast<StreamMemory *>(opaque);
        const qsizetype bytes = (qsizetype(items) * size + 63) / 64 * 64;
        if (memory->m_used + bytes > Bytes) {
            return std::calloc(items, size); // never at these settings
        }
        Bytef *const at = memory->m_block + memory->m_used;
        memory->m_used += bytes;
        return at;
    }

    static void release(voidpf opaque, voidpf address)
    {
        auto *memory = static_cast<StreamMemory *>(opaque);
        const auto *at = static_cast<const Bytef *>(address);
        if (at < memory->m_block || at >= memory->m_block + Bytes) {
            std::free(address);
        }
    }

private:
    Bytef *m_block;
    qsizetype m_used = 0;
};

// Deflates one strip's scanlines as a raw deflate stream ended by a sync flush (byte-aligned
// and not final), or for the last strip by the stream's end, into `scratch` (room for
// deflateBound() and more), and keeps the bytes in `out`.
bool deflateStrip(z_stream &stream, const PngStripWriter::Scanlines &scanlines, bool last,
                  Bytef *scratch, qsizetype scratchBytes, CompressedStrip &out)
{
    if (deflateReset(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<Bytef *>(scanlines.data);
    stream.avail_in = uInt(scanlines.size);
    stream.next_out = scratch;
    stream.avail_out = uInt(scratchBytes);
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.keep(scratch, scratchBytes - qsizetype(stream.avail_out));
    return last ? status == Z_STREAM_END
                : status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
}

// Writes PNG chunks whose data may come in several pieces.
class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice &device)
        : m_device(device)
    {
    }

    bool raw(const char *data, qsizetype size)
    {
        return size == 0 || m_device.write(data, size) == size;
    }

    struct Piece
    {
        const char *data;
        qsizetype size;
    };

    // The CRC of a chunk's type and data, the start of the CRC that ends a chunk.
    static uLong crcOf(const char type[4], std::initializer_list<Piece> pieces)
    {
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef *>(type), 4);
        for (const Piece &piece : pieces) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(piece.data), size_t(piece.size));
        }
        return crc;
    }

    bool chunk(const char type[4], std::initializer_list<Piece> pieces)
    {
        return chunk(type, pieces, crcOf(type, pieces));
    }

    // With the CRC of the type and all of the data given.
    bool chunk(const char type[4], std::initializer_list<Piece> pieces, uLong crc)
    {
        qsizetype length = 0;
        for (const Piece &piece : pieces) {
            length += piece.size;
        }
        char head[8];
        qToBigEndian(quint32(length), head);
        std::copy(type, type + 4, head + 4);
        if (!raw(head, 8)) {
            return false;
        }
        for (const Piece &piece : pieces) {
            if (!raw(piece.data, piece.size)) {
                return false;
            }
        }
        char tail[4];
        qToBigEndian(quint32(crc), tail);
        return raw(tail, 4);
    }

private:
    QIODevice &m_device;
};

QByteArray headerData(const PngFormat &format)
{
    QByteArray data(13, '\0');
    qToBigEndian(quint32(format.width), data.data());
    qToBigEndian(quint32(format.height), data.data() + 4);
    data[8] = char(format.bitDepth());
    data[9] = char(format.isPalette() ? 3 : 2); // colour type: palette or RGB
    // compression 0, filter method 0, no interlace
    return data;
}

QByteArray paletteData(const PngFormat &format)
{
    QByteArray data;
    for (const QRgb colour : format.palette) {
        data.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    return data;
}

bool writeHead(ChunkWriter &writer, const PngFormat &format)
{
    const QByteArray header = headerData(format);
    const QByteArray palette = paletteData(format);
    return writer.raw("\x89PNG\r\n\x1a\n", 8)
        && writer.chunk("IHDR", { { header.constData(), header.size() } })
        && (!format.isPalette()
            || writer.chunk("PLTE", { { palette.constData(), palette.size() } }));
}

} // namespace

int PngFormat::bitDepth() const
{
    const size_t colours = palette.size();
    if (colours == 0 || colours > 16) {
        return 8;
    }
    return colours <= 2 ? 1 : colours <= 4 ? 2 : 4;
}

qsizetype PngFormat::scanlineBytes() const
{
    return 1 + (isPalette() ? (qsizetype(width) * bitDepth() + 7) / 8 : qsizetype(width) * 3);
}

PngStripWriter::PngStripWriter(const PngFormat &format, const PngStripLayout &layout, int threads,
                               int largestBatch)
    : m_format(format)
    , m_layout(layout)
    , m_workers(qBound(1, threads, qMax(1, layout.count())))
    // Runs short enough that every worker still gets a few: the last ones end together.
    , m_batch(qBound(1, layout.count() / (m_workers * BatchesPerWorker), qMax(1, largestBatch)))
{
}

bool PngStripWriter::write(QIODevice &device, const StripSource &source) const
{
    ChunkWriter writer(device);
    if (!writeHead(writer, m_format)) {
        return false;
    }
    const int count = m_layout.count();
    const int batches = (count + m_batch - 1) / m_batch;

    // A sync flush leaves at most a few bytes beyond deflateBound().
    const uLong largestStrip = uLong(m_layout.rows(0) * m_format.scanlineBytes());
    const qint64 scratchBytes = qint64(deflateBound(nullptr, largestStrip)) + 64;
    // A long queue rides out a thread that is descheduled while it holds the strip next in
    // line; the others go on compressing meanwhile.
    const qint64 fewest = qMin(count, 2 * m_workers * m_batch);
    const qint64 most = qMin(count, StripsAheadPerWorker * m_workers * m_batch);
    const int queueLength = int(qBound(fewest, QueueBytes / SlotBytes, qMax(fewest, most)));
    // One block for the queue and every worker's scratch, left unfilled: only the pages
    // compressed bytes land on are ever touched, by the threads that compress them.
    const std::unique_ptr<Bytef[]> buffers(
        new Bytef[size_t(queueLength * SlotBytes + m_workers * scratchBytes)]);
    std::vector<CompressedStrip> queue(static_cast<size_t>(queueLength));
    for (int i = 0; i < queueLength; ++i) {
        queue[size_t(i)].room = buffers.get() + i * SlotBytes;
    }
    Bytef *const scratch = buffers.get() + queueLength * SlotBytes;

    // The strips go to the device in order, each written by the thread that finds it next
    // in line: the one that finished it, or the one writing the strip before it. No thread
    // waits for another unless it runs a whole queue ahead of the writing.
    const char zlibHeader[2] = { '\x78', '\x9c' };
    uLong adler = adler32_z(0, nullptr, 0); // of the strips written, by the writing thread
    std::mutex mutex;
    std::condition_variable roomAhead;
    int written = 0; // strips on the device; this and the rest guarded by mutex
    bool writing = false;
    bool stopped = false;
    int waitingForRoom = 0;
    const auto writeStrip = [&](int strip) {
        const CompressedStrip &slot = queue[size_t(strip % queueLength)];
        adler = adler32_combine64(adler, slot.adler, slot.rawBytes);
        char trailer[4];
        qToBigEndian(quint32(adler), trailer);
        const int trailerBytes = strip == count - 1 ? 4 : 0;
        const uLong crc
            = crc32_z(slot.crc, reinterpret_cast<const Bytef *>(trailer), size_t(trailerBytes));
        return slot.ok
            && writer.chunk("IDAT",
                            { { zlibHeader, strip == 0 ? 2 : 0 },
                              { reinterpret_cast<const char *>(slot.bytes()), slot.size },
                              { trailer, trailerBytes } },
                            crc);
    };
    // Marks the strip done and, when it is next in line and nobody is writing, writes it and
    // whatever is done after it.
    const auto deliver = [&](int strip, std::unique_lock<std::mutex> &lock) {
        queue[size_t(strip % queueLength)].ready = true;
        if (writing || strip != written) {
            return;
        }
        writing = true;
        bool roomMade = false;
        while (writing) {
            const int inLine = written;
            lock.unlock();
            const bool stripWritten = writeStrip(inLine);
            lock.lock();
            queue[size_t(inLine % queueLength)].ready = false;
            written = inLine + 1;
            stopped = stopped || !stripWritten;
            roomMade = roomMade || waitingForRoom > 0;
            writing = !stopped && written < count && queue[size_t(written % queueLength)].ready;
        }
        if (roomMade || stopped) {
            roomAhead.notify_all();
        }
    };
    std::atomic<int> next { 0 };
    const std::unique_ptr<Bytef[]> streamBlock(new Bytef[size_t(StreamMemory::Bytes * m_workers)]);
    const auto compress = [&](int worker) {
        StreamMemory memory(streamBlock.get() + StreamMemory::Bytes * worker);
        z_stream stream {};
        stream.zalloc = &StreamMemory::allocate;
        stream.zfree = &StreamMemory::release;
        stream.opaque = &memory;
        if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
            roomAhead.notify_all();
            return;
        }
        for (int batch = next++; batch < batches; batch = next++) {
            const int first = batch * m_batch;
            const int last = qMin(count, first + m_batch) - 1;
            std::unique_lock<std::mutex> lock(mutex);
            while (!stopped && last >= written + queueLength) {
                ++waitingForRoom;
                roomAhead.wait(lock);
                --waitingForRoom;
            }
            for (int strip = first; strip <= last && !stopped; ++strip) {
                lock.unlock();
                CompressedStrip &slot = queue[size_t(strip % queueLength)];
                const Scanlines scanlines = source(worker, strip);
                slot.rawBytes = scanlines.size;
                slot.adler = adler32OfScanlines(scanlines);
                slot.ok = scanlines.data != nullptr
                    && deflateStrip(stream, scanlines, strip == count - 1,
                                    scratch + worker * scratchBytes, scratchBytes, slot);
                // The chunk's CRC up to the strip's bytes, taken here rather than by the one
                // thread that writes; the last strip's goes on over the Adler-32.
                slot.crc = ChunkWriter::crcOf(
                    "IDAT",
                    { { zlibHeader, strip == 0 ? 2 : 0 },
                      { reinterpret_cast<const char *>(slot.bytes()), slot.size } });
                lock.lock();
                deliver(strip, lock);
            }
            if (stopped) {
                break;
            }
        }
        deflateEnd(&stream);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(m_workers - 1));
    for (int worker = 1; worker < m_workers; ++worker) {
        pool.emplace_back(compress, worker);
    }
    compress(0);
    for (std::thread &thread : pool) {
        thread.join();
    }
    return !stopped && written == count && writer.chunk("IEND", {});
}
