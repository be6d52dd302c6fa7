#ifndef PAGEFOLDERLOCK_H
#define PAGEFOLDERLOCK_H

#include <QLockFile>
#include <QString>

// One program per page folder: a lock file in the folder, held for as long as this object
// lives, so that two windows on the same pages cannot overwrite each other's pages.
class PageFolderLock
{
public:
    enum Outcome {
        Taken, // this program holds the pages now
        HeldElsewhere, // another running program holds them
        Unavailable // the lock file cannot be made (no folder for it): nothing can be saved
                    // there either, so nothing can be overwritten
    };

    explicit PageFolderLock(const QString &pageFolder);

    // Takes the lock. A lock left behind by a program that is no longer running (killed,
    // crashed, a power cut) is taken over.
    Outcome take();

    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QLockFile m_lock;
};

#endif // PAGEFOLDERLOCK_H
