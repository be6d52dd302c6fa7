#include "pagesession.h"

#include "durablefile.h"
#include "pageeditor.h"
#include "pagefile.h"
#include "tavropaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

PageSession::PageSession(const QString &home, PageAutosaver::Timing timing, QObject *parent)
    : QObject(parent)
    , m_store(home)
    , m_document(std::make_unique<TavroDocument>())
{
    startAutosaver(timing);
    m_diskCheck.setSingleShot(true);
    m_diskCheck.setInterval(20);
    connect(&m_diskCheck, &QTimer::timeout, this, &PageSession::checkDisk);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_diskCheck,
            qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_diskCheck,
            qOverload<>(&QTimer::start));
}

PageSession::~PageSession()
{
    // A save in flight ends before the document and the store go.
    m_autosaver.reset();
}

std::unique_ptr<PageFolderLock> PageSession::lockPages(const QString &home)
{
    auto lock = std::make_unique<PageFolderLock>(PageStore(home).pageFolder());
    if (lock->take() == PageFolderLock::HeldElsewhere) {
        return nullptr;
    }
    // Also when the lock file cannot be made: nothing can be saved there either, so
    // nothing can be overwritten.
    return lock;
}

void PageSession::startAutosaver(PageAutosaver::Timing timing)
{
    m_autosaver = std::make_unique<PageAutosaver>(m_store, m_document.get(), timing);
    connect(m_autosaver.get(), &PageAutosaver::saveStateChanged, this,
            &PageSession::saveStateChanged);
    // A save from the worker may have kept another version, or met a folder moved away.
    connect(m_autosaver.get(), &PageAutosaver::saveStateChanged, this,
            [this](int, bool saved, const QString &reason) {
                tellKeptVersions();
                if (!saved && !reason.isEmpty()) {
                    noticeFolderMoved();
                }
            });
}

void PageSession::setAutosaveTiming(PageAutosaver::Timing timing)
{
    m_autosaver->waitForSaves();
    const bool saved = m_autosaver->isSaved();
    const int n = m_autosaver->page();
    startAutosaver(timing);
    m_autosaver->pageLoaded(n);
    if (!saved) {
        m_autosaver->pageChanged();
    }
}

int PageSession::open()
{
    m_current = 0;
    loadPage(0);
    // Page 0 always exists; further pages follow for as long as their files do.
    for (int pages = m_store.discoverPageCount(); pageCount() < pages;) {
        addPage();
    }
    if (m_pages.empty()) {
        addPage();
    }
    applyReadState(0);
    watchCurrentPage();
    return pageCount();
}

SessionPage *PageSession::page(int n) const
{
    return n >= 0 && n < pageCount() ? m_pages[size_t(n)].get() : nullptr;
}

PageEditor *PageSession::editor(int n) const
{
    SessionPage *const p = page(n);
    return p ? p->editor.get() : nullptr;
}

int PageSession::charHeight(int n) const
{
    SessionPage *const p = page(n);
    return p ? p->charHeight : 0;
}

void PageSession::setCharHeight(int n, int height)
{
    if (SessionPage *const p = page(n)) {
        p->charHeight = height;
    }
}

bool PageSession::hasUnsavedChanges(int n) const
{
    return n == m_current && !m_autosaver->isSaved();
}

void PageSession::setWritable(bool writable)
{
    m_writable = writable;
    applyReadState(m_current);
}

bool PageSession::needsSave() const
{
    if (isUnreadable(m_current)) {
        return false;
    }
    return hasUnsavedChanges(m_current) || !QFileInfo::exists(m_store.pagePath(m_current));
}

QString PageSession::folderProblem() const
{
    return m_store.versions().folderProblem(m_store.pageFolder());
}

bool PageSession::noticeFolderMoved()
{
    const QString problem = folderProblem();
    if (problem.isEmpty()) {
        m_toldFolderMoved = false;
        return false;
    }
    if (!m_toldFolderMoved) {
        m_toldFolderMoved = true;
        emit folderMovedAway(problem);
    }
    return true;
}

void PageSession::tellKeptVersions()
{
    for (const QString &kept : m_store.versions().takeKept()) {
        emit otherVersionKept(m_current, kept);
    }
}

void PageSession::watchCurrentPage()
{
    const QStringList wanted { m_store.pagePath(m_current), m_store.pageFolder() };
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString &path : watched) {
        if (!wanted.contains(path)) {
            m_watcher.removePath(path);
        }
    }
    // A file replaced by a rename is no longer watched under its name: it is added again.
    for (const QString &path : wanted) {
        if (!watched.contains(path) && QFileInfo::exists(path)) {
            m_watcher.addPath(path);
        }
    }
}

void PageSession::checkDisk()
{
    if (m_autosaver->isSaving()) {
        // The pen never waits for the disk: the look is taken once the save is done.
        m_diskCheck.start();
        return;
    }
    m_autosaver->waitForSaves();
    tellKeptVersions();
    watchCurrentPage();
    if (noticeFolderMoved()) {
        return;
    }
    const QString path = m_store.pagePath(m_current);
    if (hasUnsavedChanges(m_current) || !QFileInfo::exists(path)
        || m_store.versions().isNotedVersion(m_current, path)) {
        // Changes of ours are written over it with the other version kept beside.
        return;
    }
    loadPage(m_current);
    // Its steps were made on the version that is gone.
    editor(m_current)->history()->clear();
    watchCurrentPage();
    emit pageReloadedFromDisk(m_current);
    emit currentPageChanged(m_current);
}

StoreResult PageSession::savePagesIn(const QString &folder) const
{
    if (!QDir().mkpath(folder)) {
        return StoreResult::failure(
            QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    }
    const QString held = m_store.versions().folderHeld();
    const QString from = held.isEmpty() ? m_store.pageFolder() : held;
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(from).canonicalFilePath()) {
        return StoreResult::failure(QStringLiteral("that is the folder the pages are in"));
    }
    for (int n = 0; n < pageCount(); ++n) {
        const QString target = pageFileIn(folder, n);
        if (n == m_current && !isUnreadable(n)) {
            QString error;
            if (!savePageFile(*m_document, target, &error)) {
                return StoreResult::failure(error);
            }
            continue;
        }
        // The file as it is, byte for byte; a page without one is the empty page.
        const QString source = pageFileIn(from, n);
        const StoreResult copied
            = QFileInfo::exists(source) ? duplicateFile(source, target) : StoreResult::success();
        if (!copied.ok()) {
            return copied;
        }
        if (!QFileInfo::exists(target) && !savePageFile(TavroDocument(), target)) {
            return StoreResult::failure(QStringLiteral("%1 cannot be written").arg(target));
        }
    }
    return StoreResult::success();
}

void PageSession::applyReadState(int n)
{
    // A page whose file could not be read must not come to hold anything to save.
    if (PageEditor *const e = editor(n)) {
        e->setReadOnly(isUnreadable(n) || !m_writable);
    }
}

StoreResult PageSession::saveChanges()
{
    return needsSave() ? save() : StoreResult::success();
}

StoreResult PageSession::savePage(int n)
{
    if (isUnreadable(n) || !m_writable) {
        // Read-only, the page cannot have changed; its file is left as it is.
        return StoreResult::success();
    }
    // A snapshot still being written must land before this save, not after it.
    m_autosaver->waitForSaves();
    const StoreResult saved = m_store.save(n, *m_document);
    if (n == m_autosaver->page()) {
        m_autosaver->pageSaved(saved);
    }
    tellKeptVersions();
    if (!saved.ok()) {
        noticeFolderMoved();
    }
    emit pageSaved(n, saved);
    return saved;
}

PageReadResult PageSession::loadPage(int n)
{
    const PageReadResult read = m_store.load(n, *m_document);
    m_autosaver->pageLoaded(n);
    if (m_readProblems.noteFirst(m_store.pagePath(n), read)) {
        emit readProblem(n, read);
    }
    applyReadState(n);
    return read;
}

StoreResult PageSession::switchTo(int n)
{
    if (n == m_current || !page(n)) {
        return StoreResult::success();
    }
    // The other pages are in the folder that has gone; what stands at its name is not theirs.
    if (noticeFolderMoved()) {
        return StoreResult::failure(folderProblem());
    }
    const StoreResult saved = saveChanges();
    if (!saved.ok()) {
        return saved;
    }
    m_current = n;
    loadPage(n);
    // The steps of its history fit the page only if its file still holds what they left.
    editor(n)->pageReloaded();
    watchCurrentPage();
    emit currentPageChanged(n);
    return saved;
}

int PageSession::addPage()
{
    auto added = std::make_unique<SessionPage>();
    added->number = pageCount();
    added->editor = std::make_unique<PageEditor>(m_document.get());
    // Only the current page is edited, and only its edits are in the document.
    connect(added->editor.get(), &PageEditor::contentChanged, this, [this, p = added.get()] {
        if (p->number == m_current) {
            m_autosaver->pageChanged();
        }
    });
    const int n = added->number;
    m_pages.push_back(std::move(added));
    emit pageAdded(n);
    return n;
}

StoreResult PageSession::newPage()
{
    return switchTo(addPage());
}

StoreResult PageSession::deletePage(int i)
{
    const int oldCount = pageCount();
    if (oldCount < 2 || !page(i)) {
        return StoreResult::failure(QStringLiteral("The last page cannot be deleted."));
    }
    if (!m_writable) {
        return StoreResult::failure(QStringLiteral("The pages are read-only."));
    }
    if (noticeFolderMoved()) {
        return StoreResult::failure(folderProblem());
    }
    if (i == m_current) {
        // The last save goes to a file that the deletion replaces or removes, so its
        // failure does not hold the deletion up.
        saveChanges();
        m_current = i + 1 < oldCount ? i + 1 : i - 1;
        // Under its old number, whose file is still there until the renumbering.
        loadPage(m_current);
        editor(m_current)->pageReloaded();
    }

    // The page's editor goes only after everyone has heard that the page has.
    const std::unique_ptr<SessionPage> gone = std::move(m_pages[size_t(i)]);
    m_pages.erase(m_pages.begin() + i);
    const StoreResult removed = m_store.removePage(i, oldCount);
    for (int k = i; k < pageCount(); ++k) {
        m_pages[size_t(k)]->number = k;
    }
    const bool renumbered = i < oldCount - 1;
    if (m_current > i) {
        --m_current;
        m_autosaver->renumber(m_current);
    }
    // The page shown is now under a new name, copied there if not linked.
    m_store.versions().noteVersion(m_current, m_store.pagePath(m_current));
    watchCurrentPage();

    emit pageRemoved(i);
    if (renumbered) {
        emit pagesRenumbered();
    }
    emit currentPageChanged(m_current);
    return removed;
}

StoreResult PageSession::clearPage(int cursor)
{
    // One step of the page's history, so the whole page can come back.
    editor(m_current)->clearPage(cursor);
    return save();
}

std::vector<LoadedPage> PageSession::pagesForExport() const
{
    std::vector<LoadedPage> pages;
    pages.reserve(size_t(pageCount()));
    for (int n = 0; n < pageCount(); ++n) {
        const QString path = m_store.pagePath(n);
        if (n == m_current && !isUnreadable(n)) {
            LoadedPage shown;
            shown.path = path;
            shown.document = *m_document;
            shown.read.status = PageReadResult::Complete;
            pages.push_back(std::move(shown));
            continue;
        }
        LoadedPage stored = ::loadPage(path);
        if (stored.read.status == PageReadResult::Missing) {
            // A page of the set that has no file yet is the empty page it shows.
            stored.read.status = PageReadResult::Complete;
        }
        pages.push_back(std::move(stored));
    }
    return pages;
}
