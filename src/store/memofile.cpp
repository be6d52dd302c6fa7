#include "memofile.h"

#include "atomicfile.h"
#include "filestatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QTextStream>

namespace {

const QByteArray ByteOrderMark("\xef\xbb\xbf");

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

    m_byteOrderMark = bytes.startsWith(ByteOrderMark);
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    m_lineEnd = firstLineEnd > 0 && bytes.at(firstLineEnd - 1) == '\r' ? QByteArray("\r\n")
                                                                       : QByteArray("\n");
    m_finalLineEnd = bytes.endsWith('\n');

    // The decoder drops a byte order mark; bytes that are not UTF-8 become replacement
    // characters.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString decoded = utf8(bytes);
    m_utf8 = !utf8.hasError();
    QTextStream stream(&decoded, QIODevice::ReadOnly);
    QStringList lines;
    while (!stream.atEnd()) {
        lines.append(stream.readLine());
    }
    m_text = lines.join(QLatin1Char('\n'));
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

    const StoreResult written = AtomicFile::write(m_path, bytes);
    if (!written.ok()) {
        error = written.reason();
        return false;
    }
    m_state = Read;
    return true;
}
