#include "pagefile.h"

#include "atomicfile.h"
#include "filestatus.h"
#include "pagecodec.h"
#include "tavrodocument.h"

#include <QFile>

namespace {

// A file that tells no size is read up to this many bytes; a page of this size is far
// beyond any the program writes.
const qint64 UnsizedFileLimit = 64 * 1024 * 1024;
const qint64 PieceSize = 256 * 1024;

// A page file as the decoder read it, and the system's words when a read failed before the
// end; bytesRead is how far the reads got.
struct FileRead
{
    PageCodec::Decoded decoded;
    QString readError;
    qint64 bytesRead = 0;
};

// Feeds the open file to the decoder in pieces, up to where the file ended when it was
// opened, so a file that grows meanwhile does not make the read run on. A file that tells
// no size is read whole first, within UnsizedFileLimit.
FileRead decodeFile(QFile &file, QList<TavroChar> storage)
{
    FileRead read;
    const qint64 size = file.size();
    qint64 unread = size > 0 ? size : UnsizedFileLimit;
    const bool sized = size > 0;
    PageDecoder decoder(std::move(storage));
    QByteArray pending;
    while (!decoder.finished()) {
        const qsizetype start = pending.size();
        const qint64 wanted = qMin(PieceSize, unread);
        pending.resize(start + qsizetype(wanted));
        const qint64 length = wanted > 0 ? file.read(pending.data() + start, wanted) : 0;
        pending.resize(start + qsizetype(qMax(length, qint64(0))));
        if (length <= 0) {
            // The end, or the file shrank since it was opened, or cannot be read.
            if (length < 0) {
                read.readError = file.errorString();
            }
            unread = 0;
        } else {
            unread -= length;
            read.bytesRead += length;
        }
        if (!sized && unread > 0) {
            continue;
        }
        const qsizetype used = decoder.feed(pending, unread);
        pending.remove(0, used);
    }
    read.decoded = decoder.take();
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
    // The document's own list takes the new characters, so its allocation is reused.
    FileRead fileRead = decodeFile(file, document.takeCharacters());
    PageCodec::Decoded &decoded = fileRead.decoded;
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
