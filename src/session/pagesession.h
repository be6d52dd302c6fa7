#ifndef PAGESESSION_H
#define PAGESESSION_H

#include "loadedpage.h"
#include "pageautosaver.h"
#include "pagefolderlock.h"
#include "pagereadresult.h"
#include "pagestore.h"
#include "readproblemlog.h"
#include "sessionpage.h"
#include "storeresult.h"
#include "tavrodocument.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class PageEditor;

// The page set of one home folder while it is open: pages 0 .. pageCount() - 1, numbered
// without gaps. The one document holds the current page; every other page lives in its
// file, so switching pages saves the page left and loads the one shown, and a page that
// could not be saved is never left. Every page has its editor and history here for as long
// as it exists. Operations return their outcome and never talk to the user; the signals
// tell a window what to show.
class PageSession : public QObject
{
    Q_OBJECT

public:
    explicit PageSession(const QString &home = homeFolder(),
                         PageAutosaver::Timing timing = PageAutosaver::Timing(),
                         QObject *parent = nullptr);
    ~PageSession() override;

    // The lock on the pages of home, or null when another running program holds them.
    static std::unique_ptr<PageFolderLock> lockPages(const QString &home = homeFolder());
    // Holds the folder's lock for as long as the session lives.
    void holdLock(std::unique_ptr<PageFolderLock> lock) { m_lock = std::move(lock); }
    bool holdsLock() const { return m_lock != nullptr; }
    // The lock given to holdLock(), or null.
    PageFolderLock *lock() const { return m_lock.get(); }
    // While false (the folder's lock is not taken yet, so a second program may write the
    // same files), every page is read-only: nothing is written, renamed or removed.
    void setWritable(bool writable);
    bool isWritable() const { return m_writable; }

    // Loads page 0 and finds the pages after it (up to the first missing number); emits
    // pageAdded() for each. Returns the page count.
    int open();

    const PageStore &store() const { return m_store; }
    TavroDocument *document() const { return m_document.get(); }
    PageAutosaver *autosaver() const { return m_autosaver.get(); }
    // The autosaver's timers (tests make them short). The autosaver is made anew, so take
    // autosaver() afterwards; the changes not yet in the file stay counted as changes.
    void setAutosaveTiming(PageAutosaver::Timing timing);

    int pageCount() const { return int(m_pages.size()); }
    // The page the document holds.
    int currentPage() const { return m_current; }
    // Page n's edits and history; null for a number that is not a page.
    PageEditor *editor(int n) const;
    // How page n's file was read at its latest load; Complete when nothing stands in the way.
    PageReadResult readOf(int n) const { return m_store.guard().readOf(n); }
    // Page n's file could not be read at all: the page is read-only and never saved.
    bool isUnreadable(int n) const { return readOf(n).status == PageReadResult::Unreadable; }
    // The character height page n is shown at.
    int charHeight(int n) const;
    void setCharHeight(int n, int height);
    // Page n has changes that are not in its file (only the current page can have any).
    bool hasUnsavedChanges(int n) const;
    // The current page has something its file lacks: changes, or the page has no file yet
    // (a page of the set must have one, or the pages after it would not be found).
    bool needsSave() const;
    // Why nothing is written at the moment: the page folder has been moved away while the
    // pages were open. Empty while saves may go ahead.
    QString folderProblem() const;

    // Writes the document as page n (the current page, but for the window's own uses); an
    // unreadable page is left as its file is.
    StoreResult savePage(int n);
    StoreResult save() { return savePage(m_current); }
    // Saves the current page only when it needs it (needsSave()): a page left as its file
    // has it is never written, so another program's version of it stays, and a page that
    // cannot be written (a read-only home, a full disk) can still be left.
    StoreResult saveChanges();
    // Reads page n's file into the document; a problem is told once through readProblem().
    PageReadResult loadPage(int n);

    // Saves the current page and shows page n. Refused, with the save's failure, when the
    // current page could not be saved: it stays current so that nothing of it is lost.
    StoreResult switchTo(int n);
    // A new empty page after the last; returns its number. It is not shown yet.
    int addPage();
    // A new page, shown; refused as switchTo() is.
    StoreResult newPage();
    // Deletes page i (one of at least two): when it is current, its neighbour (the next
    // page, or the previous one for the last page) becomes current; the files of the pages
    // after it move down by one number. Returns how the files' renumbering went.
    StoreResult deletePage(int i);
    // Clears the current page as one step of its history (the cursor as the surface has
    // it) and saves it.
    StoreResult clearPage(int cursor);

    // Every page in order for an export: the current one as it is in memory, the others as
    // their files hold them, read the way tavro-export reads them.
    std::vector<LoadedPage> pagesForExport() const;

    // Looks at the disk now, as a change seen there makes the session do: a page folder
    // moved away is told (folderMovedAway()), and the current page is read again when
    // another program has changed its file while it has no changes of ours.
    void checkDisk();
    // Writes every page, as this session holds them, into folder as 0.tavro, 1.tavro...:
    // the way out when the page folder has been moved away. The pages not shown are read
    // from the folder held, wherever it went. Writes nothing in the pages' own folder.
    StoreResult savePagesIn(const QString &folder) const;

signals:
    void pageAdded(int n);
    // Page n has gone; the pages after it are renumbered already (pagesRenumbered()).
    void pageRemoved(int n);
    void pagesRenumbered();
    // The document now holds page n.
    void currentPageChanged(int n);
    // The autosaver's word on the current page: saved, changed, or not saved and why.
    void saveStateChanged(int n, bool saved, const QString &reason);
    // An explicit save of page n ended so.
    void pageSaved(int n, const StoreResult &result);
    // Page n's file was not read whole; told once for each problem of each file.
    void readProblem(int n, const PageReadResult &result);
    // Another program had changed page n's file; its version was kept as keptPath before
    // ours was written. Told once for each version kept.
    void otherVersionKept(int n, const QString &keptPath);
    // Another program changed page n's file while the page had no changes of ours: the
    // document now holds the file's new version.
    void pageReloadedFromDisk(int n);
    // The page folder has been moved away (reason says so): nothing is written until the
    // folder is back or the pages are saved elsewhere. Told once until it is back.
    void folderMovedAway(const QString &reason);

private:
    void startAutosaver(PageAutosaver::Timing timing);
    void applyReadState(int n);
    SessionPage *page(int n) const;
    // Tells the versions kept by the saves since the last call.
    void tellKeptVersions();
    // Watches the current page's file and the page folder.
    void watchCurrentPage();
    // True, after telling it once, when the page folder has been moved away.
    bool noticeFolderMoved();

    PageStore m_store;
    std::unique_ptr<PageFolderLock> m_lock;
    std::unique_ptr<TavroDocument> m_document;
    // In page order; page(n)->number == n.
    std::vector<std::unique_ptr<SessionPage>> m_pages;
    int m_current = 0;
    ReadProblemLog m_readProblems;
    bool m_writable = true;
    QFileSystemWatcher m_watcher;
    // Gathers the watcher's bursts (a save changes the folder and the file) into one look.
    QTimer m_diskCheck;
    bool m_toldFolderMoved = false;
    // Last, so that it goes first: it saves from the document through the store.
    std::unique_ptr<PageAutosaver> m_autosaver;
};

#endif // PAGESESSION_H
