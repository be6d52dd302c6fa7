#include "pagestore.h"

#include "durablefile.h"
#include "filestatus.h"
#include "pagefile.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

PageStore::PageStore(const QString &home)
    : m_home(home)
    , m_pageFolder(pageFolderIn(home))
    , m_memoFolder(memoFolderIn(home))
{
}

int PageStore::discoverPageCount() const
{
    removeLeftovers();
    int count = 1;
    while (QFileInfo::exists(pagePath(count))) {
        ++count;
    }
    return count;
}

void PageStore::removeLeftovers() const
{
    // Atomic writes name their temporary files with six random letters and digits;
    // duplicateFile() uses ".moving". Six letters all of one case are more likely a word a
    // user chose ("0.tavro.backup") than chance, so those stay.
    static const QString temporary
        = QStringLiteral("\\.(moving|(?![a-z]{6}$)(?![A-Z]{6}$)[A-Za-z0-9]{6})$");
    static const QRegularExpression pageLeftover(QStringLiteral("^[0-9]+\\.tavro") + temporary);
    static const QRegularExpression memoLeftover(QStringLiteral("^tavro_[0-9]+\\.txt") + temporary);
    const std::pair<QString, const QRegularExpression *> places[] = {
        { m_pageFolder, &pageLeftover },
        { m_memoFolder, &memoLeftover },
    };
    for (const auto &[folder, leftover] : places) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            const FileStatus status = FileStatus::ofEntry(path);
            if (leftover->match(name).hasMatch() && status.kind == FileStatus::Regular
                && !status.isLink) {
                removeFile(path);
            }
        }
    }
}

PageReadResult PageStore::load(int n, TavroDocument &document) const
{
    // On a desktop HOME/Applications usually does not exist yet, so the whole path is made;
    // but not in the place of a folder that has been moved away.
    if (m_versions->folderProblem(m_pageFolder).isEmpty() && QDir().mkpath(m_pageFolder)) {
        m_versions->holdFolder(m_pageFolder);
    }
    const PageReadResult result = loadFile(pagePath(n), document);
    m_guard->noteRead(n, result);
    m_versions->noteVersion(n, pagePath(n));
    return result;
}

PageReadResult PageStore::loadFile(const QString &path, TavroDocument &document)
{
    document.reset();
    PageReadResult result;
    // The reader looks at the file's type before it opens it, so nothing here blocks; a
    // file it cannot read leaves the empty page.
    loadPageFile(document, path, &result);
    // A damaged file, or a header with nothing after it, may lack the end marker; without
    // it the cursor would have no place behind the last character.
    document.ensureEndMarker();
    return result;
}

StoreResult PageStore::save(int n, const TavroDocument &document) const
{
    const QString moved = m_versions->folderProblem(m_pageFolder);
    if (!moved.isEmpty()) {
        return StoreResult::failure(moved);
    }
    if (!QDir().mkpath(m_pageFolder)) {
        const int error = errno;
        const QString folder = QDir::toNativeSeparators(m_pageFolder);
        // mkpath() stops at a plain file in the way with "File exists", which misleads.
        if (error == EEXIST || error == ENOTDIR) {
            return StoreResult::failure(
                QStringLiteral("%1 is not a folder, or a file stands in its path").arg(folder));
        }
        return StoreResult::failure(QStringLiteral("the folder %1 cannot be made (%2)")
                                        .arg(folder, systemErrorText(error)));
    }
    const StoreResult released = m_guard->release(n, pagePath(n), PageFileGuard::Purpose::Save);
    if (!released.ok()) {
        return released;
    }
    m_versions->holdFolder(m_pageFolder);
    const StoreResult kept = m_versions->keepOtherVersion(n, pagePath(n));
    if (!kept.ok()) {
        return kept;
    }
    QString error;
    if (!savePageFile(document, pagePath(n), &error)) {
        return StoreResult::failure(error);
    }
    m_versions->noteVersion(n, pagePath(n));
    return StoreResult::success();
}

bool PageStore::nextStep() const
{
    return !m_stepHook || m_stepHook();
}

StoreResult PageStore::removePage(int i, int count) const
{
    const QString moved = m_versions->folderProblem(m_pageFolder);
    if (!moved.isEmpty()) {
        return StoreResult::failure(moved);
    }
    m_versions->pageRemoved(i);
    // What could not be read of page i is kept before its file goes; what was noted of the
    // pages after it follows their files down, whatever happens to the steps below.
    const StoreResult released = m_guard->release(i, pagePath(i), PageFileGuard::Purpose::Delete);
    m_guard->pageRemoved(i);
    if (!released.ok()) {
        return released;
    }
    const StoreResult stopped = StoreResult::failure(QStringLiteral("Stopped."));
    // Number j - 1 takes over page j, for every j after i. Each number is first left
    // without a memo, then given the page, then the memo, so a number never pairs one
    // page with another's memo; page j stays under j until j itself is taken over, so a
    // stop in between shows it twice rather than not at all.
    for (int j = i + 1; j < count; ++j) {
        if (!nextStep()) {
            return stopped;
        }
        removeFile(memoPath(j - 1));

        if (!nextStep()) {
            return stopped;
        }
        const StoreResult moved = QFileInfo::exists(pagePath(j))
            ? duplicateFile(pagePath(j), pagePath(j - 1))
            // Without a file of its own, number j - 1 shows nothing of what stood there.
            : removeFile(pagePath(j - 1));
        if (!moved.ok()) {
            return moved;
        }

        if (QFileInfo::exists(memoPath(j))) {
            if (!nextStep()) {
                return stopped;
            }
            duplicateFile(memoPath(j), memoPath(j - 1));
        }
    }
    // The last number now holds a copy of the page before it, or the deleted page when i
    // was the last: memo first, then page, as for every number above.
    if (!nextStep()) {
        return stopped;
    }
    removeFile(memoPath(count - 1));
    if (!nextStep()) {
        return stopped;
    }
    return removeFile(pagePath(count - 1));
}
