/*
 * Splits a stretch of a file into pieces that several threads read, each straight into its place
 * in the caller's buffer. An atomic state per piece decides who reads it: whoever moves it from
 * Waiting to Begun owns it. offer() hands out tasks, take() claims a piece or waits for it, and
 * finish() claims the rest without reading.
 */
#include "filepieces.h"

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Waiting has to stay 0, the value a new state starts with.
enum PieceState { Waiting, Begun, Done };

FilePieces::Piece readPiece(int fd, char *to, qint64 offset, qsizetype length)
{
    FilePieces::Piece piece;
    while (piece.got < length) {
        // pread() leaves the descriptor's own position alone, so threads can share fd.
        const ssize_t got
            = ::pread(fd, to + piece.got, size_t(length - piece.got), off_t(offset + piece.got));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            piece.error = qt_error_string(errno);
            // Bytes read before the failure still count: 4096 read and then an error gives got
            // 4096 with the error set. Only a failure at the start gives -1.
            piece.got = piece.got > 0 ? piece.got : -1;
            break;
        }
        if (got == 0) {
            break;
        }
        piece.got += got;
    }
    return piece;
}

} // namespace

// Tasks hold this, so one that starts after the stretch is done finds its piece taken and
// touches nothing else.
struct FilePieces::Shared
{
    // The count rounds up: 300000 bytes in pieces of 131072 make 3, the last of 37856. The raised
    // member is the divisor, so a pieceBytes of 0 cannot divide by zero.
    Shared(int fd, char *to, qint64 offset, qsizetype length, qsizetype pieceBytes)
        : fd(fd)
        , to(to)
        , offset(offset)
        , length(length)
        , pieceBytes(qMax(pieceBytes, qsizetype(1)))
        , count(int(qMax(qsizetype(0), (length + this->pieceBytes - 1) / this->pieceBytes)))
        , states(size_t(count))
        , pieces(size_t(count))
    {
    }

    qsizetype sizeOf(int piece) const
    {
        return qMin(pieceBytes, length - qsizetype(piece) * pieceBytes);
    }

    bool begin(int piece)
    {
        int waiting = Waiting;
        return states[size_t(piece)].compare_exchange_strong(waiting, Begun,
                                                             std::memory_order_acq_rel);
    }

    void read(int piece)
    {
        const qsizetype from = qsizetype(piece) * pieceBytes;
        pieces[size_t(piece)] = readPiece(fd, to + from, offset + from, sizeOf(piece));
        // Pairs with the acquire in waitFor(), which makes the piece and its bytes visible there.
        states[size_t(piece)].store(Done, std::memory_order_release);
    }

    // A piece takes a few tens of microseconds to read.
    void waitFor(int piece) const
    {
        while (states[size_t(piece)].load(std::memory_order_acquire) != Done) {
            std::this_thread::yield();
        }
    }

    const int fd;
    char *const to;
    const qint64 offset;
    const qsizetype length;
    // Declared before count, and count before the vectors, because members are initialised in this
    // order.
    const qsizetype pieceBytes;
    const int count;
    std::vector<std::atomic<int>> states;
    std::vector<Piece> pieces; // each written by the thread that read it, before it is Done
};

FilePieces::FilePieces(int fd, char *to, qint64 offset, qsizetype length, qsizetype pieceBytes)
    : d(std::make_shared<Shared>(fd, to, offset, length, pieceBytes))
{
}

FilePieces::~FilePieces()
{
    finish();
}

int FilePieces::count() const
{
    return d->count;
}

qsizetype FilePieces::sizeOf(int piece) const
{
    return d->sizeOf(piece);
}

void FilePieces::offer(const std::function<void(std::function<void()>)> &run)
{
    for (int piece = d->count - 1; piece >= 1; --piece) {
        run([shared = d, piece] {
            if (shared->begin(piece)) {
                shared->read(piece);
            }
        });
    }
}

FilePieces::Piece FilePieces::take(int piece)
{
    if (d->begin(piece)) {
        d->read(piece);
    } else {
        d->waitFor(piece);
    }
    return d->pieces[size_t(piece)];
}

void FilePieces::finish()
{
    // A task that runs later finds its piece claimed and skips it, so nothing writes into the
    // buffer once this returns.
    for (int piece = 0; piece < d->count; ++piece) {
        if (d->begin(piece)) {
            d->states[size_t(piece)].store(Done, std::memory_order_release);
        } else {
            d->waitFor(piece);
        }
    }
}
