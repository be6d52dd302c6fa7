/*
 * Notices when another program has changed a page file, or when the page folder was moved, since
 * this program last used them. A save in PageStore asks folderProblem() first, then holdFolder(),
 * then keepOtherVersion() before it writes and noteVersion() after, so that its own write is not
 * taken for a foreign one next time. One mutex covers the stamps, the folder descriptor and the
 * list of kept copies.
 */
#include "pageversionguard.h"

#include "durablefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asks the descriptor, not the name: a moved folder still has links, a removed one has none.
bool folderStillExists(int fd)
{
    struct stat status
    {
    };
    return fd >= 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

} // namespace

PageVersionGuard::~PageVersionGuard()
{
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

void PageVersionGuard::holdFolder(const QString &folder)
{
    const QMutexLocker locker(&m_mutex);
    // The first folder opened stays the reference; a failed open leaves -1, so a later call tries
    // again.
    if (m_folderFd >= 0) {
        return;
    }
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

QString PageVersionGuard::folderProblem(const QString &folder)
{
    const QMutexLocker locker(&m_mutex);
    if (m_folderFd < 0) {
        return QString();
    }
    const FileStamp held = FileStamp::ofDescriptor(m_folderFd);
    if (held.sameFileAs(FileStamp::of(folder))) {
        return QString();
    }
    if (!folderStillExists(m_folderFd)) {
        // Deleted: nothing is left to be kept apart from, so saves may make the folder anew.
        ::close(m_folderFd);
        // With nothing held, the next holdFolder() adopts the newly made folder.
        m_folderFd = -1;
        return QString();
    }
    return QStringLiteral("the page folder %1 has been moved away or replaced while the pages "
                          "were open, so nothing is written there")
        .arg(QDir::toNativeSeparators(folder));
}

QString PageVersionGuard::folderHeld() const
{
    const QMutexLocker locker(&m_mutex);
    // This path leads to the held folder even after a move, but only while the descriptor stays
    // open.
    return m_folderFd < 0 ? QString()
                          : QStringLiteral("/proc/self/fd/%1").arg(QString::number(m_folderFd));
}

void PageVersionGuard::noteVersion(int n, const QString &path)
{
    const FileStamp stamp = FileStamp::of(path);
    const QMutexLocker locker(&m_mutex);
    m_versions.insert(n, stamp);
}

bool PageVersionGuard::isNotedVersion(int n, const QString &path) const
{
    const FileStamp now = FileStamp::of(path);
    const QMutexLocker locker(&m_mutex);
    const auto found = m_versions.constFind(n);
    return found == m_versions.constEnd() || *found == now;
}

StoreResult PageVersionGuard::keepOtherVersion(int n, const QString &path)
{
    const FileStamp now = FileStamp::of(path);
    const QMutexLocker locker(&m_mutex);
    const auto found = m_versions.constFind(n);
    if (found == m_versions.constEnd() || *found == now || !now.exists()) {
        return StoreResult::success();
    }
    QString kept;
    const StoreResult copied = keepAside(path, kept);
    if (!copied.ok()) {
        // The noted stamp is left unchanged, so the next save sees the difference again and
        // retries the copy.
        return StoreResult::failure(
            QStringLiteral("another program changed its file, whose version could not be kept "
                           "as %1 (%2), so it is left as it is")
                .arg(QDir::toNativeSeparators(kept), copied.reason()));
    }
    m_kept << kept;
    // Kept once: the next save replaces what it has just written itself.
    m_versions.insert(n, now);
    return StoreResult::success();
}

QStringList PageVersionGuard::takeKept()
{
    const QMutexLocker locker(&m_mutex);
    QStringList kept;
    kept.swap(m_kept);
    return kept;
}

void PageVersionGuard::pageRemoved(int i)
{
    const QMutexLocker locker(&m_mutex);
    // Built anew, since shifting keys in place could overwrite an entry not yet visited: with i =
    // 2, keys 1, 2, 3 become 1 and 2, the latter holding the stamp of 3.
    QHash<int, FileStamp> moved;
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it) {
        if (it.key() != i) {
            moved.insert(it.key() < i ? it.key() : it.key() - 1, it.value());
        }
    }
    m_versions = moved;
}

QString PageVersionGuard::conflictName(const QString &path)
{
    const QString stamped = path + QLatin1String(".conflict-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamped;
    // A link counts as taken even when it leads nowhere; a second copy within the same second ends
    // in -2.
    for (int k = 2; FileStamp::of(name).exists() || QFileInfo(name).isSymLink(); ++k) {
        name = stamped + QLatin1Char('-') + QString::number(k);
    }
    return name;
}

StoreResult PageVersionGuard::keepAside(const QString &path, QString &kept)
{
    // Set before the copy, so the caller can name it when the copy fails.
    kept = conflictName(path);
    return duplicateFile(path, kept);
}
