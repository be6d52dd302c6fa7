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

struct FileBytes
{
    QByteArray bytes;
    QString readError; // the system's words when a read failed before the end
};

// The bytes of an open file up to where it ended when it was opened; a file that grows
// meanwhile does not make the read run on.
FileBytes readAll(QFile &file)
{
    FileBytes read;
    const qint64 size = file.size();
    const qint64 limit = size > 0 ? size : UnsizedFileLimit;
    read.bytes.reserve(qsizetype(qMin(limit, size > 0 ? size : PieceSize)));
    while (read.bytes.size() < limit) {
        const qsizetype start = read.bytes.size();
        const qint64 wanted = qMin(PieceSize, limit - start);
        read.bytes.resize(start + qsizetype(wanted));
        const qint64 length = file.read(read.bytes.data() + start, wanted);
        if (length <= 0) {
            read.bytes.resize(start);
            if (length < 0) {
                read.readError = file.errorString();
            }
            break;
        }
        read.bytes.resize(start + qsizetype(length));
    }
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
    FileBytes bytes = readAll(file);
    PageCodec::Decoded decoded = PageCodec::decode(bytes.bytes);
    read = decoded.result;
    // A failed read looks like a file cut short; the system's words say what happened.
    if (!bytes.readError.isEmpty() && (decoded.result.isComplete() || decoded.ranOut)) {
        read.status = PageReadResult::Damaged;
        read.damageOffset = decoded.isPageFile ? bytes.bytes.size() : 0;
        read.reason = QStringLiteral("could not be read to its end (%1)").arg(bytes.readError);
    }
    if (!decoded.isPageFile) {
        document.reset();
        return false;
    }
    bytes.bytes.clear();
    document.setCharactersAsRead(std::move(decoded.characters));
    return true;
}

bool savePageFile(const TavroDocument &document, const QString &path, QString *error)
{
    const StoreResult written = AtomicFile::write(path, PageCodec::encode(document.characters()));
    if (!written.ok() && error != nullptr) {
        *error = written.reason();
    }
    return written.ok();
}
