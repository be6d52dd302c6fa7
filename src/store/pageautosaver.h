#ifndef PAGEAUTOSAVER_H
#define PAGEAUTOSAVER_H

#include "storeresult.h"
#include "tavrodocument.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <optional>

class PageStore;

// Keeps the page in the window's document in its file while it is being written, so that a
// crash costs at most the glyph being written. Every change is in the file within two
// seconds: a save starts once the page has been quiet for a second, and at the latest
// 1.5 s after the first change that is not in the file yet, however steadily the user
// writes. A page without changes since its last save is never written.
//
// The save writes a snapshot of the document (its characters are shared, so the copy is
// cheap) on a worker thread, so the pen never waits for the disk. At most one save is in
// flight; a change during it starts the next save when it is done, so saves of the page
// never overlap and land in the order the changes were made. A failed save is retried
// every two seconds and reported once, not at every attempt.
class PageAutosaver : public QObject
{
    Q_OBJECT

public:
    // Milliseconds. The defaults are the program's; the benchmarks save far more often.
    struct Timing
    {
        int quiet = 1000;
        int longest = 1500;
        int retry = 2000;
    };

    // Saves through store what document holds; both must outlive the autosaver.
    PageAutosaver(const PageStore &store, const TavroDocument *document, QObject *parent = nullptr);
    PageAutosaver(const PageStore &store, const TavroDocument *document, Timing timing,
                  QObject *parent = nullptr);
    // Waits for a save in flight.
    ~PageAutosaver() override;

    // The document now holds page n as its file has it: nothing to save.
    void pageLoaded(int n);
    // The page in the document is now called n (after a deletion before it); its state and
    // its changes stay.
    void renumber(int n);
    // The page in the document has changed (an edit, an undo, a redo).
    void pageChanged();
    // Waits until no save is in flight, and takes in its result. Called before the window
    // saves the page itself, so that an older snapshot cannot land after that save.
    void waitForSaves();
    // The window saved the page itself (leaving, clearing, closing): result is the outcome.
    void pageSaved(const StoreResult &result);

    int page() const { return m_page; }
    // A save is being written on the worker, or has ended and is not taken in yet.
    bool isSaving() const { return m_inFlight; }
    // No change of the page is missing from its file.
    bool isSaved() const { return m_savedChange == m_change; }
    // The reason the last save failed; empty when it did not.
    QString failure() const { return m_failure; }
    // Saves from the worker that have ended, failed ones included.
    int finishedSaves() const { return m_finishedSaves; }

signals:
    // The page's save state, told when it changes: saved; not saved yet (reason empty);
    // or not saved because the last attempt failed (with the reason, once per reason).
    void saveStateChanged(int page, bool saved, const QString &reason);

private:
    struct Finished
    {
        quint64 epoch;
        quint64 change;
        StoreResult result;
    };

    void startSave();
    // Runs on the window's thread once a save has ended.
    void takeFinished();
    void finish(const Finished &finished);
    void report();

    const PageStore &m_store;
    const TavroDocument *const m_document;
    const Timing m_timing;

    int m_page = 0;
    // Counts the changes; m_savedChange is the count that the file holds.
    quint64 m_change = 0;
    quint64 m_savedChange = 0;
    // Grows with every pageLoaded(), so that a save begun for an earlier page is not taken
    // for the page now in the document.
    quint64 m_epoch = 0;
    bool m_inFlight = false;
    int m_finishedSaves = 0;
    // A timer ran out while a save was in flight: save again once it is done.
    bool m_saveWhenDone = false;
    QString m_failure;
    // What was last told through saveStateChanged().
    std::optional<int> m_toldPage;
    bool m_toldSaved = true;
    QString m_toldReason;

    QTimer m_quietTimer;
    QTimer m_longestTimer;
    QTimer m_retryTimer;

    QThreadPool m_worker;
    QMutex m_finishedMutex;
    std::optional<Finished> m_finished;
};

#endif // PAGEAUTOSAVER_H
