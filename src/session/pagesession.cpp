#include "pagesession.h"

#include "pageeditor.h"

PageSession::PageSession(const QString &home, PageAutosaver::Timing timing, QObject *parent)
    : QObject(parent)
    , m_store(home)
    , m_document(std::make_unique<TavroDocument>())
{
    startAutosaver(timing);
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

void PageSession::applyReadState(int n)
{
    // A page whose file could not be read must not come to hold anything to save.
    if (PageEditor *const e = editor(n)) {
        e->setReadOnly(isUnreadable(n) || !m_writable);
    }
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
    const StoreResult saved = save();
    if (!saved.ok()) {
        return saved;
    }
    m_current = n;
    loadPage(n);
    // The steps of its history fit the page only if its file still holds what they left.
    editor(n)->pageReloaded();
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
    if (i == m_current) {
        // The last save goes to a file that the deletion replaces or removes, so its
        // failure does not hold the deletion up.
        save();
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
