#ifndef TAVROLOCKKEEPER_H
#define TAVROLOCKKEEPER_H

#include "pagefolderlock.h"

#include <QObject>
#include <QString>
#include <QTimer>

class PageSession;

// The page folder's lock while the window runs. When it could not be taken at the start
// (no folder and none can be made, a full disk), the pages are read-only, since a second
// program could open and overwrite them; the lock is tried again at an interval, and once
// it is taken the pages can be written.
class TavroLockKeeper : public QObject
{
    Q_OBJECT

public:
    // Milliseconds between two attempts while the lock is not taken.
    static constexpr int RetryInterval = 2000;

    TavroLockKeeper(PageSession *session, QObject *parent);

    // Follows the first attempt on the session's lock: taken, or tried again until it is.
    void start(const PageFolderLock::Attempt &attempt);

    void setRetryInterval(int milliseconds);
    int retryInterval() const { return m_retry.interval(); }

    // True while the pages are read-only for want of the lock.
    bool isWaiting() const { return m_retry.isActive(); }
    // Why the lock is not taken, from its last attempt; empty once it is.
    QString reason() const { return m_reason; }

    // One further attempt now.
    void retry();

signals:
    // The lock was taken, or the reason it is not changed.
    void stateChanged();

private:
    void follow(const PageFolderLock::Attempt &attempt);

    PageSession *m_session;
    QTimer m_retry;
    QString m_reason;
};

#endif // TAVROLOCKKEEPER_H
