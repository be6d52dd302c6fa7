#ifndef PAGEFOLDERLOCK_H
#define PAGEFOLDERLOCK_H

#include <QString>

// One program per page folder: a lock file in the folder, held for as long as this object
// lives, so that two windows on the same pages cannot overwrite each other's pages.
//
// The lock is an exclusive flock() on the file (the kind QLockFile also takes), held by the
// open file: the system drops it when the program ends in any way, so a lock that nobody
// holds is stale, whatever the file says or however old it is, and is taken over. What the
// file says (pid, program, host) only serves to name the holder.
class PageFolderLock
{
public:
    enum Outcome {
        Taken, // this program holds the pages now
        HeldElsewhere, // another running program holds them
        Unavailable // the lock cannot be made or written (no folder, a full disk): the pages
                    // are not safe from a second program until tryAcquire() succeeds
    };

    // The outcome of an attempt, with the words to show when the lock was not taken.
    struct Attempt
    {
        Outcome outcome = Unavailable;
        // Empty when taken; else why, naming the lock file (and its holder when held).
        QString reason;
        // When held elsewhere: the holder as the lock names it ("process 42 (tavro) on
        // host desk"), or empty when the lock does not say.
        QString holder;

        bool taken() const { return outcome == Taken; }
    };

    explicit PageFolderLock(const QString &pageFolder);
    ~PageFolderLock();
    PageFolderLock(const PageFolderLock &) = delete;
    PageFolderLock &operator=(const PageFolderLock &) = delete;

    // Makes the page folder if it is missing and takes the lock; may be called again after
    // a failure (once the folder can be made, once there is space). Returns Taken at once
    // while the lock is held.
    Attempt tryAcquire();
    // tryAcquire() without the words.
    Outcome take() { return tryAcquire().outcome; }

    bool isHeld() const { return m_fd >= 0; }
    // Whether the lock file this object holds is still the one in the page folder: false
    // once the folder or the file was moved or removed under the running program.
    bool isIntact() const;

    QString fileName() const { return m_fileName; }

private:
    Attempt attemptOnce(bool *raced);
    void release();

    QString m_fileName;
    int m_fd = -1;
};

#endif // PAGEFOLDERLOCK_H
