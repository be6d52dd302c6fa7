#include "memofile.h"

#include "atomicfile.h"
#include "filestatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QByteArray ByteOrderMark("\xef\xbb\xbf");

// The form of the file's first line end: CR LF, LF or a lone CR; LF for a file without one.
QByteArray firstLineEnd(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype carriageReturn = bytes.indexOf('\r');
    if (carriageReturn >= 0 && (end < 0 || carriageReturn < end)) {
        return carriageReturn + 1 == end ? QByteArray("\r\n") : QByteArray("\r");
    }
    return QByteArray("\n");
}

} // namespace

MemoFile::MemoFile(const QString &path)
    : m_path(path)
{
}

MemoFile::State MemoFile::read()
{
    m_text.clear();
    m_problem.clear();
    QFile file;
    const FileStatus status = FileStatus::openForReading(m_path, file);
    if (status.kind != FileStatus::Regular) {
        m_state = status.exists() ? Unreadable : Missing;
        m_problem = status.reason;
        return m_state;
    }
    // Bounded, in case the file grows while it is read.
    const QByteArray bytes = file.read(MaximumSize + 1);
    if (bytes.size() > MaximumSize || file.size() > MaximumSize) {
        m_state = TooLarge;
        m_problem = QStringLiteral("is too large to edit (%1 KiB; a memo may have at most 1 MiB)")
                        .arg(qMax(file.size(), qint64(bytes.size())) / 1024);
        return m_state;
    }
    if (file.error() != QFileDevice::NoError) {
        m_state = Unreadable;
        m_problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return m_state;
    }

    // The decoder drops a byte order mark. Bytes that are not UTF-8 would come back as
    // replacement characters, and one typed letter would write those over the originals.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString decoded = utf8(bytes);
    if (utf8.hasError()) {
        m_state = Unreadable;
        m_problem = QStringLiteral("is not UTF-8 text, so it could not be edited without "
                                   "changing its other characters");
        return m_state;
    }
    m_byteOrderMark = bytes.startsWith(ByteOrderMark);
    m_lineEnd = firstLineEnd(bytes);
    m_finalLineEnd = bytes.endsWith(m_lineEnd);
    if (m_finalLineEnd) {
        decoded.chop(m_lineEnd.size());
    }
    // Only the file's own line end separates lines; any other CR or LF stays a character of
    // the text.
    if (m_lineEnd != "\n") {
        decoded.replace(QString::fromLatin1(m_lineEnd), QStringLiteral("\n"));
    }
    m_text = decoded;
    m_state = Read;
    return m_state;
}

bool MemoFile::write(const QString &text, QString &error)
{
    if (!mayWrite()) {
        error = QStringLiteral("the file %1, so it is left as it is").arg(m_problem);
        return false;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 could not be made")
                    .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QByteArray bytes = m_byteOrderMark ? ByteOrderMark : QByteArray();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            bytes += m_lineEnd;
        }
        bytes += lines.at(i).toUtf8();
    }
    if (m_finalLineEnd) {
        bytes += m_lineEnd;
    }
    if (bytes.size() > MaximumSize) {
        error = QStringLiteral("the memo would be %1 KiB, and a memo may have at most 1 MiB")
                    .arg((bytes.size() + 1023) / 1024);
        return false;
    }

    const StoreResult written = AtomicFile::write(m_path, bytes);
    if (!written.ok()) {
        error = written.reason();
        return false;
    }
    m_state = Read;
    return true;
}
