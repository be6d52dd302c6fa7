#ifndef PAGESTORE_H
#define PAGESTORE_H

#include "pagefileguard.h"
#include "pagereadresult.h"
#include "pageversionguard.h"
#include "storeresult.h"
#include "tavropaths.h"

#include <QString>

#include <functional>
#include <memory>

class TavroDocument;

// The pages of one home folder on disk: page n in pageFolder()/n.tavro, its memo in
// memoFolder()/tavro_n.txt. Finds the pages at start-up, loads and saves them, and deletes
// a page with the renumbering of the pages and memos after it. Never talks to the user:
// every failure comes back as a value. Const members only read the folder names, so one
// store may save from a worker thread while the window thread uses it too.
class PageStore
{
public:
    // The pages under the given home folder (homeFolder(), the user's, by default).
    explicit PageStore(const QString &home = homeFolder());

    QString home() const { return m_home; }
    QString pageFolder() const { return m_pageFolder; }
    QString memoFolder() const { return m_memoFolder; }
    QString pagePath(int n) const { return pageFileIn(m_pageFolder, n); }
    QString memoPath(int n) const { return memoFileIn(m_memoFolder, n); }

    // How many pages there are: page 0 always, then every following number whose file
    // exists, up to the first that does not. Files with higher numbers stay unseen. First
    // removes what an interrupted save or renumbering left behind (removeLeftovers()), so
    // it belongs to the start of the program that holds the folder's lock.
    int discoverPageCount() const;

    // Removes the temporary files of saves and renumberings that a kill or a power cut
    // interrupted: "n.tavro.XXXXXX" and "n.tavro.moving" beside the pages, and the same of
    // "tavro_n.txt" beside the memos. Only regular files of exactly these names go; a page
    // or memo file, a kept copy or anything else is never touched.
    void removeLeftovers() const;

    // Page n into document. The page folder is made first, as the window has always done.
    PageReadResult load(int n, TavroDocument &document) const;
    // The one way a page file is read, by the window and the exporter alike: the document
    // becomes what could be read of the file, ending with the end marker whatever the file
    // held, or the empty page when there is no file or it cannot be read. Only a regular
    // file is opened, so a pipe or a device under a page's name never blocks. The result
    // tells whether the whole file is in the document.
    static PageReadResult loadFile(const QString &path, TavroDocument &document);

    // Writes the document atomically as page n, making the page folder when it is
    // missing; the old file stays whole unless the new one is complete and on disk.
    StoreResult save(int n, const TavroDocument &document) const;

    // Deletes page i of count pages: the pages and memos after it move down by one number.
    // Every step leaves a state that the next start reads as a whole page set: at worst
    // one page twice, never a gap that hides later pages, never a page beside another
    // page's memo (a page may lose its memo only while it also exists under another
    // number with it). A failing step on a page file ends the deletion and is returned;
    // memo files that cannot be moved are left where they are, as before.
    StoreResult removePage(int i, int count) const;

    // Knows the pages whose file was not read whole, from their latest load(); save() and
    // removePage() ask it before a page's file goes. Copies of a store share it.
    PageFileGuard &guard() const { return *m_guard; }

    // Knows which version of each page file was last read or written, and the page folder
    // they are in; save() keeps another program's version before it replaces it, and
    // writes nothing once the folder has been moved away. Copies of a store share it.
    PageVersionGuard &versions() const { return *m_versions; }

    // For tests: called before each file step of removePage(); returning false stops the
    // deletion right there, as a kill at that moment would.
    using StepHook = std::function<bool()>;
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

private:
    bool nextStep() const;

    QString m_home;
    QString m_pageFolder;
    QString m_memoFolder;
    StepHook m_stepHook;
    std::shared_ptr<PageFileGuard> m_guard = std::make_shared<PageFileGuard>();
    std::shared_ptr<PageVersionGuard> m_versions = std::make_shared<PageVersionGuard>();
};

#endif // PAGESTORE_H
