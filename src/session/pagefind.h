#ifndef PAGEFIND_H
#define PAGEFIND_H

#include "inkmatch.h"
#include "inkquery.h"
#include "inksearch.h"
#include "inksimilarity.h"
#include "pagefeatures.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class PageEditor;
class PageSession;

// The search for a written query over every page of a session, for the window. It keeps the
// ink features of each page beside it: those of the page shown follow the document's edits
// (only the characters an edit touched are computed again), those of every other page are
// read from its file on a worker thread, through the store's one load path, the first time
// they are needed, and kept from the document when a page is left. While active, every change
// of the pages (an edit of the page shown, a page added or deleted) runs the search again; a
// search runs on the worker threads, so the pen and the page never wait for it.
class PageFind : public QObject
{
    Q_OBJECT

public:
    explicit PageFind(PageSession *session, QObject *parent = nullptr);
    // Waits for the pages being read and the search running.
    ~PageFind() override;

    const InkQuery &query() const { return m_query; }
    void setQuery(const InkQuery &query);
    double threshold() const { return m_threshold; }
    void setThreshold(double threshold);

    // While active the features of every page are made and kept up to date, and the matches
    // follow the pages; inactive, no page is read and nothing is searched (features made
    // before still follow the edits of their page), and the matches are kept.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // Milliseconds after an edit of the page shown before the search runs again, so that a
    // glyph written does not start one search per stroke.
    int refreshDelay() const { return m_refreshDelay; }
    void setRefreshDelay(int milliseconds) { m_refreshDelay = milliseconds; }

    // The matches of the latest search, in page order and, on a page, in character order;
    // InkMatch::page is the page's number.
    const QList<InkMatch> &matches() const { return m_matches; }
    // How many pages hold at least one match.
    int pagesWithMatches() const;
    // Pages are being read, or a search is running or due: the matches may still change.
    bool isBusy() const;

signals:
    // The matches were found again (they may be the same as before).
    void matchesChanged();

private:
    struct StoredPage
    {
        // Null until the page's features have been read.
        InkSearch::Page features;
        bool loading = false;
        // Counts the saves of the page, so that a read begun before one is not taken.
        quint64 saves = 0;
    };

    void followEditor(PageEditor *editor);
    void pageAdded(int n);
    void pageRemoved(int n);
    void pageSaved(int n);
    void currentPageChanged(int n);

    // Reads the features of every page not shown that has none yet.
    void loadMissingPages();
    void pageLoaded(int n, quint64 epoch, quint64 saves, const InkSearch::Page &features);

    // Brings the features of the page shown up to the document when only the characters of
    // its edits are to be done; false when the whole page is.
    bool catchUpShownEdits();
    // The same, with the whole page computed on a worker when needed (false until it is done).
    bool catchUpShownPage();
    void shownPageComputed(quint64 revision, const PageFeatures &features);
    // Runs the search again after `delay` milliseconds; searches asked for meanwhile are one.
    void scheduleSearch(int delay);
    void runSearch();
    void searchFinished();

    PageSession *const m_session;
    InkSearch m_search;
    InkQuery m_query;
    double m_threshold = DefaultInkThreshold;
    bool m_active = false;
    int m_refreshDelay = 300;

    // Page n's stored features, for every page the document does not hold.
    std::vector<StoredPage> m_pages;
    // The features of the page the document holds, as of m_shownRevision when m_shownValid.
    std::shared_ptr<PageFeatures> m_shown = std::make_shared<PageFeatures>();
    quint64 m_shownRevision = 0;
    bool m_shownValid = false;
    // The features of the whole page shown being computed, for this document revision.
    QFutureWatcher<PageFeatures> m_shownComputing;
    quint64 m_shownComputingRevision = 0;
    // Set from the start of a worker's job until its result has been taken, which comes a
    // little after the job itself ends.
    bool m_shownComputingBusy = false;
    // Changes whenever the pages' numbers change, so a page read or a search started before
    // that is not taken for one made after it.
    quint64 m_epoch = 0;
    int m_loadsRunning = 0;

    QTimer m_searchTimer;
    QFutureWatcher<QList<InkMatch>> m_running;
    quint64 m_runningEpoch = 0;
    bool m_searchBusy = false;
    bool m_searchAgain = false;
    QList<InkMatch> m_matches;
};

#endif // PAGEFIND_H
