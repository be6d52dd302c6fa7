#include "pagefolderlock.h"

#include <QDir>
#include <QFileInfo>

PageFolderLock::PageFolderLock(const QString &pageFolder)
    // The name is no page number, so start-up never takes the lock for a page.
    : m_fileName(pageFolder + QLatin1String("/tavro.lock"))
    , m_lock(m_fileName)
{
    // The program holds its pages for hours: age alone never makes the lock stale, only
    // the end of the program that holds it.
    m_lock.setStaleLockTime(0);
}

PageFolderLock::Outcome PageFolderLock::take()
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    if (m_lock.tryLock(0)) {
        return Taken;
    }
    return m_lock.error() == QLockFile::LockFailedError ? HeldElsewhere : Unavailable;
}
