/*
 * Saves the document's page in the background once edits pause. Edits raise a change count and
 * start timers; a timer's end leads to startSave(), which hands a snapshot to the one worker
 * thread. The worker leaves its result in m_finished, under a mutex, and queues takeFinished() on
 * the object's own thread. There finish() checks the epoch, records the change count that was
 * saved and reports.
 */
#include "pageautosaver.h"

#include "pagestore.h"

#include <QMutexLocker>

#include <memory>

PageAutosaver::PageAutosaver(const PageStore &store, const TavroDocument *document, QObject *parent)
    : PageAutosaver(store, document, Timing(), parent)
{
}

PageAutosaver::PageAutosaver(const PageStore &store, const TavroDocument *document, Timing timing,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_document(document)
    , m_timing(timing)
{
    // One thread: saves run one after another, in the order they were started.
    m_worker.setMaxThreadCount(1);
    for (QTimer *timer : { &m_quietTimer, &m_longestTimer, &m_retryTimer }) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &PageAutosaver::startSave);
    }
}

PageAutosaver::~PageAutosaver()
{
    // The task uses this object and its mutex, so it has to end before the members are destroyed.
    m_worker.waitForDone();
}

void PageAutosaver::pageLoaded(int n)
{
    waitForSaves();
    ++m_epoch;
    m_page = n;
    m_change = 0;
    m_savedChange = 0;
    m_failure.clear();
    m_saveWhenDone = false;
    m_quietTimer.stop();
    m_longestTimer.stop();
    m_retryTimer.stop();
    report();
}

void PageAutosaver::renumber(int n)
{
    m_page = n;
    report();
}

void PageAutosaver::pageChanged()
{
    ++m_change;
    m_quietTimer.start(m_timing.quiet);
    // Later changes do not restart this one: with a change every 300 ms the quiet timer keeps
    // starting over, but by default this still runs out 1500 ms after the first.
    if (!m_longestTimer.isActive()) {
        m_longestTimer.start(m_timing.longest);
    }
    report();
}

void PageAutosaver::startSave()
{
    m_quietTimer.stop();
    m_longestTimer.stop();
    m_retryTimer.stop();
    if (isSaved()) {
        return;
    }
    if (m_inFlight) {
        m_saveWhenDone = true;
        return;
    }
    m_inFlight = true;
    m_saveWhenDone = false;
    // The copy shares the document's chunks of characters but not their index: the window's
    // next edit copies only the part of the chunk it touches while this save still holds it.
    const auto snapshot = std::make_shared<const TavroDocument>(m_document->snapshot());
    const PageStore *const store = &m_store;
    const int page = m_page;
    const quint64 epoch = m_epoch;
    // The count that belongs to the snapshot: a change made during the save raises m_change past
    // it, so the page stays unsaved.
    const quint64 change = m_change;
    m_worker.start([this, store, snapshot, page, epoch, change] {
        Finished finished { epoch, change, store->save(page, *snapshot) };
        {
            const QMutexLocker locker(&m_finishedMutex);
            m_finished = finished;
        }
        QMetaObject::invokeMethod(this, &PageAutosaver::takeFinished, Qt::QueuedConnection);
    });
}

void PageAutosaver::waitForSaves()
{
    m_worker.waitForDone();
    takeFinished();
}

void PageAutosaver::takeFinished()
{
    std::optional<Finished> finished;
    {
        const QMutexLocker locker(&m_finishedMutex);
        // Swapping empties the slot, so a result that waitForSaves() took in is not counted again
        // when the queued call arrives.
        finished.swap(m_finished);
    }
    if (finished) {
        finish(*finished);
    }
}

void PageAutosaver::finish(const Finished &finished)
{
    m_inFlight = false;
    ++m_finishedSaves;
    if (finished.epoch != m_epoch) {
        // A save of a page that has left the document since.
        return;
    }
    if (finished.result.ok()) {
        // pageSaved() may already have recorded a higher count than this snapshot's, which must
        // not go back.
        m_savedChange = qMax(m_savedChange, finished.change);
        m_failure.clear();
    } else {
        m_failure = finished.result.reason();
        m_retryTimer.start(m_timing.retry);
    }
    report();
    // After a failure the retry timer brings the next attempt instead, so a failing save is not
    // repeated at once.
    if (m_saveWhenDone && finished.result.ok()) {
        startSave();
    }
}

void PageAutosaver::pageSaved(const StoreResult &result)
{
    if (result.ok()) {
        m_savedChange = m_change;
        m_failure.clear();
        m_quietTimer.stop();
        m_longestTimer.stop();
        m_retryTimer.stop();
        m_saveWhenDone = false;
    } else {
        m_failure = result.reason();
        m_retryTimer.start(m_timing.retry);
    }
    report();
}

void PageAutosaver::report()
{
    const bool saved = isSaved();
    const QString reason = saved ? QString() : m_failure;
    // m_toldPage starts empty, so the first report is told; a retry that fails for the same reason
    // stays silent.
    if (m_toldPage == m_page && m_toldSaved == saved && m_toldReason == reason) {
        return;
    }
    m_toldPage = m_page;
    m_toldSaved = saved;
    m_toldReason = reason;
    emit saveStateChanged(m_page, saved, reason);
}
