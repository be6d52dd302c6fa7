#include "pagefile.h"

#include "atomicfile.h"
#include "filepieces.h"
#include "filestatus.h"
#include "pagecodec.h"
#include "tavrodocument.h"

#include <QFile>

namespace {

// A file that tells no size is read up to this many bytes; a page of this size is far
// beyond any the program writes.
const qint64 UnsizedFileLimit = 64 * 1024 * 1024;
const qint64 PieceSize = 256 * 1024;
// A sized file is read a stretch at a time, in pieces on the threads that decode it.
const qint64 StretchSize = 1024 * 1024;
const qint64 StretchPieceSize = 128 * 1024;

// A page file as the decoder read it, and the system's words when a read failed before the
// end; bytesRead is how far the reads got.
struct FileRead
{
    PageCodec::DecodedPage decoded;
    QString readError;
    qint64 bytesRead = 0;
};

// Feeds the open file to the decoder in pieces, read straight into the decoder's buffers, up
// to where the file ended when it was opened, so a file that grows meanwhile does not make
// the read run on. The pieces of each stretch are read on several threads and fed in order;
// one that comes short (the file was cut, or a read failed) ends the stretch, and the next
// read from there tells which. A file that tells no size is read whole first, within
// UnsizedFileLimit.
FileRead decodeFile(QFile &file, TavroCharList previous)
{
    FileRead read;
    const qint64 size = file.size();
    PageDecoder decoder;
    decoder.freeMeanwhile(std::move(previous));
    const bool sized = size > 0;
    qint64 unread = sized ? size : UnsizedFileLimit;
    QByteArray unsized; // a file that tells no size, up to its end
    while (!decoder.finished()) {
        if (!sized) {
            const qsizetype start = unsized.size();
            const qint64 wanted = qMin(PieceSize, unread);
            unsized.resize(start + qsizetype(wanted));
            const qint64 length = wanted > 0 ? file.read(unsized.data() + start, wanted) : 0;
            unsized.resize(start + qsizetype(qMax(length, qint64(0))));
            if (length < 0) {
                read.readError = file.errorString();
            }
            unread = length <= 0 ? 0 : unread - length;
            read.bytesRead += qMax(length, qint64(0));
            if (unread == 0) {
                decoder.feedWhole(unsized);
            }
            continue;
        }
        qsizetype wanted = qsizetype(qMin(StretchSize, unread));
        if (wanted == 0) {
            decoder.commit(0, 0);
            continue;
        }
        char *room = decoder.room(wanted);
        FilePieces pieces(file.handle(), room, read.bytesRead, wanted, StretchPieceSize);
        pieces.offer([&decoder](std::function<void()> task) { decoder.runFirst(std::move(task)); });
        for (int i = 0; i < pieces.count() && !decoder.finished(); ++i) {
            const FilePieces::Piece piece = pieces.take(i);
            if (piece.got <= 0) {
                // The end, or the file shrank since it was opened, or cannot be read.
                read.readError = piece.error;
                unread = 0;
            } else {
                unread -= piece.got;
                read.bytesRead += piece.got;
            }
            decoder.commit(qsizetype(qMax(piece.got, qint64(0))), unread);
            if (piece.got < pieces.sizeOf(i)) {
                break;
            }
        }
    }
    read.decoded = decoder.takePage();
    return read;
}

} // namespace

bool loadPageFile(TavroDocument &document, const QString &path, PageReadResult *result)
{
    PageReadResult ignored;
    PageReadResult &read = result != nullptr ? *result : ignored;
    QFile file;
    const FileStatus status = FileStatus::openForReading(path, file);
    if (status.kind != FileStatus::Regular) {
        read = PageReadResult();
        if (status.exists()) {
            read.status = PageReadResult::Unreadable;
            read.reason = status.reason;
        }
        return false;
    }
    // The previous page is freed while the file is read, so the new one is made in the
    // memory it leaves.
    TavroCharList previous = document.characters();
    document.reset();
    FileRead fileRead = decodeFile(file, std::move(previous));
    PageCodec::DecodedPage &decoded = fileRead.decoded;
    read = decoded.result;
    // A failed read looks like a file cut short; the system's words say what happened.
    if (!fileRead.readError.isEmpty() && (decoded.result.isComplete() || decoded.ranOut)) {
        read.status = PageReadResult::Damaged;
        read.damageOffset = decoded.isPageFile ? fileRead.bytesRead : 0;
        read.reason = QStringLiteral("could not be read to its end (%1)").arg(fileRead.readError);
    }
    if (!decoded.isPageFile) {
        document.reset();
        return false;
    }
    document.setCharactersAsRead(std::move(decoded.characters));
    return true;
}

bool savePageFile(const TavroDocument &document, const QString &path, QString *error)
{
    // Written in pieces of about 256 KiB: a long page's bytes are never all in memory at
    // once beside the page itself.
    constexpr qsizetype PieceBytes = 256 * 1024;
    const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &) {
        QByteArray piece = PageCodec::encode(QList<TavroChar>());
        piece.reserve(PieceBytes + PieceBytes / 4);
        for (const TavroChar &character : document.characters()) {
            PageCodec::appendRecord(piece, character);
            if (piece.size() >= PieceBytes) {
                if (device.write(piece) != piece.size()) {
                    return false;
                }
                piece.resize(0);
            }
        }
        return device.write(piece) == piece.size();
    });
    if (!written.ok() && error != nullptr) {
        *error = written.reason();
    }
    return written.ok();
}
