#include "pagefileguard.h"

#include "durablefile.h"
#include "filestatus.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

// Puts a copy of the file at from under the new name to, which must not exist: a hard link
// where it can be one (the bytes stay where they are, and the page's atomic save puts a new
// file in its place), the bytes otherwise. A link is not linked but copied, since a save
// replaces what it leads to.
StoreResult keepCopy(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (!FileStatus::ofEntry(from).isLink && ::link(source.constData(), target.constData()) == 0) {
        return syncFolderOf(to);
    }
    // QFile::copy() refuses a target that exists, so nothing is ever replaced here.
    QFile file(from);
    if (!file.copy(to)) {
        return StoreResult::failure(file.errorString());
    }
    return syncFolderOf(to);
}

} // namespace

void PageFileGuard::noteRead(int n, const PageReadResult &result)
{
    const QMutexLocker locker(&m_mutex);
    if (result.mayReplace()) {
        m_reads.remove(n);
    } else {
        m_reads.insert(n, result);
    }
}

PageReadResult PageFileGuard::readOf(int n) const
{
    const QMutexLocker locker(&m_mutex);
    PageReadResult complete;
    complete.status = PageReadResult::Complete;
    return m_reads.value(n, complete);
}

StoreResult PageFileGuard::release(int n, const QString &path, Purpose purpose)
{
    const QMutexLocker locker(&m_mutex);
    const auto found = m_reads.constFind(n);
    if (found == m_reads.constEnd()) {
        return StoreResult::success();
    }
    if (found->status == PageReadResult::Unreadable) {
        if (purpose == Purpose::Delete) {
            return StoreResult::success();
        }
        return StoreResult::failure(
            QStringLiteral("its file %1, so it is left as it is").arg(found->reason));
    }
    // Damaged: the whole file is kept before the first write; the page may be written from
    // then on. A file that has gone meanwhile has nothing left to keep.
    if (FileStatus::ofEntry(path).exists()) {
        const QString kept = keptName(path);
        const StoreResult copied = keepCopy(path, kept);
        if (!copied.ok()) {
            return StoreResult::failure(
                QStringLiteral("its damaged file could not be kept as %1 (%2), so it is left "
                               "as it is")
                    .arg(QDir::toNativeSeparators(kept), copied.reason()));
        }
    }
    m_reads.erase(found);
    return StoreResult::success();
}

void PageFileGuard::pageRemoved(int i)
{
    const QMutexLocker locker(&m_mutex);
    QHash<int, PageReadResult> moved;
    for (auto it = m_reads.constBegin(); it != m_reads.constEnd(); ++it) {
        if (it.key() < i) {
            moved.insert(it.key(), it.value());
        } else if (it.key() > i) {
            moved.insert(it.key() - 1, it.value());
        }
    }
    m_reads = moved;
}

QString PageFileGuard::keptName(const QString &path)
{
    const QString plain = path + QLatin1String(".damaged");
    if (!FileStatus::ofEntry(plain).exists()) {
        return plain;
    }
    const QString stamped = plain + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamped;
    for (int k = 2; FileStatus::ofEntry(name).exists(); ++k) {
        name = stamped + QLatin1Char('-') + QString::number(k);
    }
    return name;
}
