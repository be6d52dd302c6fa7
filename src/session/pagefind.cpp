#include "pagefind.h"

#include "loadedpage.h"
#include "pageeditor.h"
#include "pagesession.h"

#include <QSet>
#include <QtConcurrent>

#include <algorithm>

PageFind::PageFind(PageSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_pages.resize(size_t(session->pageCount()));
    for (int n = 0; n < session->pageCount(); ++n) {
        followEditor(session->editor(n));
    }
    connect(session, &PageSession::pageAdded, this, &PageFind::pageAdded);
    connect(session, &PageSession::pageRemoved, this, &PageFind::pageRemoved);
    connect(session, &PageSession::pageSaved, this, [this](int n) { pageSaved(n); });
    connect(session, &PageSession::currentPageChanged, this, &PageFind::currentPageChanged);

    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, &PageFind::runSearch);
    connect(&m_running, &QFutureWatcher<QList<InkMatch>>::finished, this,
            &PageFind::searchFinished);
    connect(&m_shownComputing, &QFutureWatcher<PageFeatures>::finished, this, [this] {
        m_shownComputingBusy = false;
        if (m_shownComputing.future().resultCount() > 0) {
            shownPageComputed(m_shownComputingRevision, m_shownComputing.result());
        }
    });
}

PageFind::~PageFind()
{
    m_running.waitForFinished();
    m_shownComputing.waitForFinished();
    // The reads in flight hold nothing of this object; their watchers are its children and
    // go with it, so their results are dropped.
}

void PageFind::setQuery(const InkQuery &query)
{
    m_query = query;
    scheduleSearch(0);
}

void PageFind::setThreshold(double threshold)
{
    if (threshold == m_threshold) {
        return;
    }
    m_threshold = threshold;
    scheduleSearch(0);
}

void PageFind::setActive(bool active)
{
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (!m_active) {
        m_searchTimer.stop();
        return;
    }
    loadMissingPages();
    scheduleSearch(0);
}

int PageFind::pagesWithMatches() const
{
    QSet<int> pages;
    for (const InkMatch &match : m_matches) {
        pages.insert(match.page);
    }
    return int(pages.size());
}

bool PageFind::isBusy() const
{
    return m_loadsRunning > 0 || m_searchTimer.isActive() || m_searchBusy || m_shownComputingBusy;
}

// --- following the pages -----------------------------------------------------------------

void PageFind::followEditor(PageEditor *editor)
{
    connect(editor, &PageEditor::contentChanged, this, [this, editor] {
        // Only the page shown is edited; its features catch up when the search runs.
        if (m_active && m_session->editor(m_session->currentPage()) == editor) {
            scheduleSearch(m_refreshDelay);
        }
    });
}

void PageFind::pageAdded(int n)
{
    m_pages.insert(m_pages.begin() + qBound(0, n, int(m_pages.size())), StoredPage());
    followEditor(m_session->editor(n));
    if (m_active) {
        loadMissingPages();
        scheduleSearch(0);
    }
}

void PageFind::pageRemoved(int n)
{
    if (n >= 0 && n < int(m_pages.size())) {
        m_pages.erase(m_pages.begin() + n);
    }
    // Reads in flight may have read a file whose number has just changed.
    ++m_epoch;
    for (StoredPage &page : m_pages) {
        page.loading = false;
    }
    // Until the search has run again, the matches move with their pages.
    const int before = int(m_matches.size());
    m_matches.erase(std::remove_if(m_matches.begin(), m_matches.end(),
                                   [n](const InkMatch &match) { return match.page == n; }),
                    m_matches.end());
    for (InkMatch &match : m_matches) {
        if (match.page > n) {
            --match.page;
        }
    }
    if (m_active) {
        loadMissingPages();
        scheduleSearch(0);
    }
    if (before > 0) {
        emit matchesChanged();
    }
}

// The page shown has just been written to its file; when it is the page being left, this is
// the last moment the document holds it, so its features are kept from it.
void PageFind::pageSaved(int n)
{
    if (n != m_session->currentPage() || n < 0 || n >= int(m_pages.size())) {
        return;
    }
    StoredPage &page = m_pages[size_t(n)];
    // A read still running may hold the file as it was before this save.
    ++page.saves;
    page.loading = false;
    // Left now, the page keeps the features that follow it (once made, they follow the
    // edits, also while inactive: only the edits' characters are computed); without them,
    // they are read from the file just written when they are needed.
    if (catchUpShownEdits()) {
        page.features = m_shown;
    } else {
        page.features.reset();
    }
}

void PageFind::currentPageChanged(int n)
{
    const TavroDocument &document = *m_session->document();
    if (m_shownValid
        && (document.revision() == m_shownRevision || document.changeSince(m_shownRevision))) {
        // Not loaded since (a page before it was deleted): the features still follow it.
        return;
    }
    // The document was loaded from page n's file. Features kept of it are those of that
    // file, so they serve until the first edit.
    m_shownValid = false;
    if (n >= 0 && n < int(m_pages.size()) && m_pages[size_t(n)].features) {
        m_shown = std::make_shared<PageFeatures>(*m_pages[size_t(n)].features);
        m_shownRevision = m_session->document()->revision();
        m_shownValid = true;
    }
    if (m_active) {
        // The page left may need reading.
        loadMissingPages();
    }
}

void PageFind::loadMissingPages()
{
    const int shown = m_session->currentPage();
    for (int n = 0; n < int(m_pages.size()); ++n) {
        StoredPage &page = m_pages[size_t(n)];
        if (n == shown || page.features || page.loading) {
            continue;
        }
        page.loading = true;
        ++m_loadsRunning;
        const QString path = m_session->store().pagePath(n);
        const quint64 epoch = m_epoch;
        const quint64 saves = page.saves;
        auto *watcher = new QFutureWatcher<InkSearch::Page>(this);
        connect(watcher, &QFutureWatcher<InkSearch::Page>::finished, this,
                [this, watcher, n, epoch, saves] {
                    --m_loadsRunning;
                    pageLoaded(n, epoch, saves, watcher->result());
                    watcher->deleteLater();
                });
        // A page that cannot be read is searched as an empty one.
        watcher->setFuture(QtConcurrent::run([path]() -> InkSearch::Page {
            const LoadedPage loaded = ::loadPage(path);
            return std::make_shared<const PageFeatures>(loaded.document);
        }));
    }
}

void PageFind::pageLoaded(int n, quint64 epoch, quint64 saves, const InkSearch::Page &features)
{
    // Read under a number that has changed since (pageRemoved() has asked for it again), or
    // before a save of the page (it is read again once it is left).
    if (epoch != m_epoch || n < 0 || n >= int(m_pages.size())
        || m_pages[size_t(n)].saves != saves) {
        return;
    }
    StoredPage &page = m_pages[size_t(n)];
    page.loading = false;
    if (!page.features) {
        page.features = features;
    }
    if (m_active) {
        scheduleSearch(0);
    }
}

bool PageFind::catchUpShownEdits()
{
    const TavroDocument &document = *m_session->document();
    if (m_shownValid && m_shownRevision == document.revision()) {
        return true;
    }
    const std::optional<TavroDocumentChange> change
        = m_shownValid ? document.changeSince(m_shownRevision) : std::nullopt;
    if (change) {
        // A search or a page left may still hold these features: they are copied before
        // they change (a copy shares every glyph's samples).
        if (m_shown.use_count() > 1) {
            m_shown = std::make_shared<PageFeatures>(*m_shown);
        }
        const int kept = std::min(m_shown->count(), document.count());
        const int prefix = std::min(change->unchangedPrefix, kept);
        const int suffix = std::min(change->unchangedSuffix, kept - prefix);
        m_shown->replace(prefix, m_shown->count() - prefix - suffix,
                         document.characters().mid(prefix, document.count() - prefix - suffix));
        m_shownRevision = document.revision();
        m_shownValid = true;
        return true;
    }
    m_shownValid = false;
    return false;
}

bool PageFind::catchUpShownPage()
{
    if (catchUpShownEdits()) {
        return true;
    }
    const TavroDocument &document = *m_session->document();
    if (m_shownComputingBusy) {
        // What it gives is caught up with when it is back.
        return false;
    }
    // A whole page may take a while: a copy of the document, which shares its characters,
    // goes to a worker, and what is edited meanwhile is caught up with when it is back.
    m_shownComputingRevision = document.revision();
    m_shownComputingBusy = true;
    m_shownComputing.setFuture(
        QtConcurrent::run([copy = document]() { return PageFeatures(copy); }));
    return false;
}

void PageFind::shownPageComputed(quint64 revision, const PageFeatures &features)
{
    const TavroDocument &document = *m_session->document();
    if (!m_shownValid && (document.revision() == revision || document.changeSince(revision))) {
        m_shown = std::make_shared<PageFeatures>(features);
        m_shownRevision = revision;
        m_shownValid = true;
    }
    scheduleSearch(0);
}

// --- searching ---------------------------------------------------------------------------

void PageFind::scheduleSearch(int delay)
{
    if (!m_active) {
        return;
    }
    // A sooner run wins over a later one already asked for.
    if (!m_searchTimer.isActive() || m_searchTimer.remainingTime() > delay) {
        m_searchTimer.start(delay);
    }
}

void PageFind::runSearch()
{
    if (!m_active) {
        return;
    }
    if (m_searchBusy) {
        m_searchAgain = true;
        return;
    }
    m_searchAgain = false;
    if (m_query.isEmpty()) {
        m_matches.clear();
        emit matchesChanged();
        return;
    }
    if (!catchUpShownPage()) {
        // Runs when the page shown's features are done.
        return;
    }
    const auto empty = std::make_shared<const PageFeatures>();
    const int shown = m_session->currentPage();
    QList<InkSearch::Page> pages;
    pages.reserve(int(m_pages.size()));
    for (int n = 0; n < int(m_pages.size()); ++n) {
        if (n == shown) {
            pages.append(m_shown);
        } else {
            pages.append(m_pages[size_t(n)].features ? m_pages[size_t(n)].features : empty);
        }
    }
    m_runningEpoch = m_epoch;
    m_searchBusy = true;
    m_running.setFuture(m_search.start(m_query, pages, m_threshold));
}

void PageFind::searchFinished()
{
    m_searchBusy = false;
    const bool stale = m_runningEpoch != m_epoch;
    if (!stale && m_running.future().resultCount() > 0) {
        QList<InkMatch> found = m_running.result();
        std::sort(found.begin(), found.end(), [](const InkMatch &a, const InkMatch &b) {
            return a.page != b.page ? a.page < b.page : a.index < b.index;
        });
        m_matches = found;
        emit matchesChanged();
    }
    if (m_searchAgain || stale) {
        scheduleSearch(0);
    }
}
