#include "tavrolockkeeper.h"

#include "pagesession.h"

TavroLockKeeper::TavroLockKeeper(PageSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_retry.setInterval(RetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &TavroLockKeeper::retry);
}

void TavroLockKeeper::start(const PageFolderLock::Attempt &attempt)
{
    follow(attempt);
}

void TavroLockKeeper::setRetryInterval(int milliseconds)
{
    m_retry.setInterval(milliseconds);
}

void TavroLockKeeper::retry()
{
    if (PageFolderLock *const lock = m_session->lock()) {
        follow(lock->tryAcquire());
    }
}

void TavroLockKeeper::follow(const PageFolderLock::Attempt &attempt)
{
    const QString was = m_reason;
    const bool wasWritable = m_session->isWritable();
    // Held elsewhere after the start: a second program took the folder as soon as it
    // could be made. This one stays read-only and waits for it to go.
    m_reason = attempt.taken() ? QString() : attempt.reason;
    m_session->setWritable(attempt.taken());
    if (attempt.taken()) {
        m_retry.stop();
    } else if (!m_retry.isActive()) {
        m_retry.start();
    }
    if (m_reason != was || m_session->isWritable() != wasWritable) {
        emit stateChanged();
    }
}
