#ifndef TAVROPAGEBOXES_H
#define TAVROPAGEBOXES_H

#include "pagereadresult.h"
#include "storeresult.h"

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// The boxes the window shows about its pages: the questions before a page is destroyed or
// the window closes without its changes, and the word on pages that could not be saved,
// read or renumbered. Modal boxes run on the window; the read problem does not hold it up.
class TavroPageBoxes
{
public:
    explicit TavroPageBoxes(QWidget *window)
        : m_window(window)
    {
    }

    // The pages in pageFolder are open in another window, so the program quits; held
    // names the lock file and the program that holds it.
    void tellOpenElsewhere(const QString &pageFolder, const QString &held = QString()) const;
    // The "Are you sure?" box; true only for Ok.
    bool confirm(const QString &caption) const;
    // Asks before page n at path is deleted; an unreadable page asks in words of its own,
    // since deleting it removes a file that nobody has seen.
    bool confirmDeletePage(int n, const QString &path, const PageReadResult &read) const;
    // Tells that page n could not be saved to path and why, and what follows, if anything.
    void warnSaveFailed(int n, const QString &path, const StoreResult &result,
                        const QString &consequence = QString()) const;
    // Asks whether to close although page n could not be saved; true for Ok.
    bool confirmCloseUnsaved(int n, const QString &path, const StoreResult &result) const;
    // Tells what was wrong with page n's file at path and what is done about it.
    void tellReadProblem(int n, const QString &path, const PageReadResult &result) const;
    // The files after page i in folder could not all be given their new numbers.
    void warnRenumberFailed(int i, const QString &folder, const StoreResult &result) const;
    // Another program had changed page n's file at path; its version is kept as kept.
    void tellOtherVersionKept(int n, const QString &path, const QString &kept) const;

    // The user's answer to a page folder moved away.
    enum class FolderChoice {
        Retry, // look again: the folder may be back
        SaveElsewhere, // write the pages into a folder the user picks
        Wait // decide later: nothing is written meanwhile
    };
    // Tells that the page folder has been moved away (reason) and asks what to do.
    FolderChoice askFolderMoved(const QString &reason) const;

private:
    QWidget *m_window;
};

#endif // TAVROPAGEBOXES_H
