#ifndef FILEPIECES_H
#define FILEPIECES_H

#include <QString>

#include <functional>
#include <memory>

// A stretch of an open file read into memory in pieces, on several threads at once: the
// pieces after the first are offered as tasks, and the thread that takes them in order
// reads itself any piece that no task has begun. One thread copying a long file out of the
// system's cache is slower than several doing it side by side.
class FilePieces
{
public:
    struct Piece
    {
        qint64 got = 0; // bytes read: fewer than asked for at the file's end, -1 on a failure
        QString error; // the system's words, when a read failed
    };

    // `length` bytes from `offset` in the file into `to`, in pieces of `pieceBytes`.
    FilePieces(int fd, char *to, qint64 offset, qsizetype length, qsizetype pieceBytes);
    // Waits as finish() does: the memory the pieces go into must outlive their reads.
    ~FilePieces();
    FilePieces(const FilePieces &) = delete;
    FilePieces &operator=(const FilePieces &) = delete;

    int count() const;
    qsizetype sizeOf(int piece) const;
    // Hands `run` a task for each piece after the first, which reads it unless it is taken:
    // the last piece's first, so that a queue which puts each task ahead of those waiting
    // has the second piece at its front.
    void offer(const std::function<void(std::function<void()>)> &run);
    // The piece once read: here, unless a task began it, which is waited for.
    Piece take(int piece);
    // Leaves the pieces that nobody began unread, and waits for those being read.
    void finish();

private:
    struct Shared;
    std::shared_ptr<Shared> d;
};

#endif // FILEPIECES_H
