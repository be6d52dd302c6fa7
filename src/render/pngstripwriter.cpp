#include "pngstripwriter.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// With Z_RLE the level only picks zlib's block sizes.
const int CompressionLevel = 6;
// Strips compressed ahead of the one being written, for every thread that compresses.
// Strips compressed ahead of the one being written, at most, for every thread that
// compresses; and the memory the queue of them may take.
const int StripsAheadPerWorker = 8;
const qint64 QueueBytes = qint64(16) * 1024 * 1024;

// A strip's compressed bytes, and its place in the queue between the threads that compress
// and the one that writes. Its buffer is made before any thread starts and serves every
// strip that takes its place: memory mapped or unmapped while threads run would interrupt
// all of them.
struct CompressedStrip
{
    std::vector<Bytef> bytes;
    qsizetype size = 0;
    uLong adler = 0;
    qint64 rawBytes = 0;
    bool ok = false;
    bool ready = false; // guarded by the writer's mutex
};

// Deflates one strip's scanlines into `out` as a raw deflate stream ended by a sync flush
// (byte-aligned and not final), or for the last strip by the stream's end.
bool deflateStrip(z_stream &stream, const PngStripWriter::Scanlines &scanlines, bool last,
                  CompressedStrip &out)
{
    if (deflateReset(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<Bytef *>(scanlines.data);
    stream.avail_in = uInt(scanlines.size);
    stream.next_out = out.bytes.data();
    stream.avail_out = uInt(out.bytes.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.size = qsizetype(out.bytes.size() - stream.avail_out);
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

    bool chunk(const char type[4], std::initializer_list<Piece> pieces)
    {
        qsizetype length = 0;
        for (const Piece &piece : pieces) {
            length += piece.size;
        }
        char head[8];
        qToBigEndian(quint32(length), head);
        std::copy(type, type + 4, head + 4);
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef *>(head + 4), 4);
        if (!raw(head, 8)) {
            return false;
        }
        for (const Piece &piece : pieces) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(piece.data), size_t(piece.size));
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

PngStripWriter::PngStripWriter(const PngFormat &format, const PngStripLayout &layout, int threads)
    : m_format(format)
    , m_layout(layout)
    , m_workers(qBound(1, threads, qMax(1, layout.count())))
{
}

bool PngStripWriter::write(QIODevice &device, const StripSource &source) const
{
    ChunkWriter writer(device);
    if (!writeHead(writer, m_format)) {
        return false;
    }
    const int count = m_layout.count();

    std::vector<z_stream> streams(static_cast<size_t>(m_workers));
    int initialised = 0;
    bool ok = true;
    for (z_stream &stream : streams) {
        stream = z_stream {};
        ok = ok && deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
        initialised += ok ? 1 : 0;
    }
    // A sync flush leaves at most a few bytes beyond deflateBound().
    const uLong largestStrip = uLong(m_layout.rows(0) * m_format.scanlineBytes());
    const qint64 slotBytes = qint64(deflateBound(&streams.front(), largestStrip)) + 64;
    const int queueLength = int(qBound(qint64(qMin(count, 2 * m_workers)), QueueBytes / slotBytes,
                                       qint64(qMin(count, StripsAheadPerWorker * m_workers))));
    std::vector<CompressedStrip> queue(static_cast<size_t>(qMax(0, queueLength)));
    for (CompressedStrip &slot : queue) {
        slot.bytes.resize(size_t(slotBytes));
    }

    // The strips go to the device in order, each written by the thread that finds it next
    // in line: the one that finished it, or the one writing the strip before it. No thread
    // waits for another unless it runs a whole queue ahead of the writing.
    const char zlibHeader[2] = { '\x78', '\x9c' };
    uLong adler = adler32_z(0, nullptr, 0); // of the strips written, by the writing thread
    std::mutex mutex;
    std::condition_variable roomAhead;
    int written = 0; // strips on the device; this and the rest guarded by mutex
    bool writing = false;
    bool stopped = !ok;
    int waitingForRoom = 0;
    const auto writeStrip = [&](int strip) {
        const CompressedStrip &slot = queue[size_t(strip % queueLength)];
        adler = adler32_combine64(adler, slot.adler, slot.rawBytes);
        char trailer[4];
        qToBigEndian(quint32(adler), trailer);
        return slot.ok
            && writer.chunk("IDAT",
                            { { zlibHeader, strip == 0 ? 2 : 0 },
                              { reinterpret_cast<const char *>(slot.bytes.data()), slot.size },
                              { trailer, strip == count - 1 ? 4 : 0 } });
    };
    std::atomic<int> next { 0 };
    const auto compress = [&](int worker) {
        for (int strip = next++; strip < count; strip = next++) {
            std::unique_lock<std::mutex> lock(mutex);
            while (!stopped && strip >= written + queueLength) {
                ++waitingForRoom;
                roomAhead.wait(lock);
                --waitingForRoom;
            }
            if (stopped) {
                return;
            }
            lock.unlock();

            CompressedStrip &slot = queue[size_t(strip % queueLength)];
            const Scanlines scanlines = source(worker, strip);
            slot.rawBytes = scanlines.size;
            slot.adler
                = adler32_z(adler32_z(0, nullptr, 0), scanlines.data, size_t(scanlines.size));
            slot.ok = scanlines.data != nullptr
                && deflateStrip(streams[size_t(worker)], scanlines, strip == count - 1, slot);

            lock.lock();
            slot.ready = true;
            if (writing || strip != written) {
                continue;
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
            lock.unlock();
            if (roomMade || stopped) {
                roomAhead.notify_all();
            }
        }
    };
    std::vector<std::thread> pool;
    if (ok) {
        pool.reserve(size_t(m_workers - 1));
        for (int worker = 1; worker < m_workers; ++worker) {
            pool.emplace_back(compress, worker);
        }
        compress(0);
    }
    for (std::thread &thread : pool) {
        thread.join();
    }
    for (int i = 0; i < initialised; ++i) {
        deflateEnd(&streams[size_t(i)]);
    }
    ok = ok && !stopped && written == count;
    return ok && writer.chunk("IEND", {});
}
