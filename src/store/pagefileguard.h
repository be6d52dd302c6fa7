#ifndef PAGEFILEGUARD_H
#define PAGEFILEGUARD_H

#include "pagereadresult.h"
#include "storeresult.h"

#include <QHash>
#include <QMutex>
#include <QString>

// Keeps page files that were not read whole from being written over with less. It is told
// how each load of a page went and asked before a page's file is replaced or removed:
// - a damaged file is first kept beside the page under a name that start-up never takes for
//   a page (n.tavro.damaged, or with a time stamp when that name is taken); after that the
//   page's file may be written as usual;
// - a file that could not be read at all is never replaced.
// Safe to use from several threads: autosave writes from a worker thread.
class PageFileGuard
{
public:
    // How page n's file was read at its latest load.
    void noteRead(int n, const PageReadResult &result);
    // What was noted for page n; a Complete result when nothing stands in the way.
    PageReadResult readOf(int n) const;

    // Why page n's file at path is about to go: replaced by a save, or removed (or replaced
    // by the next page's) because the user deleted the page.
    enum class Purpose { Save, Delete };

    // Before page n's file at path goes: keeps a damaged file's bytes first. A file that
    // could not be read is never replaced by a save; a deletion, which the user was asked
    // about in words of its own, takes it. Success means the file may go.
    StoreResult release(int n, const QString &path, Purpose purpose);

    // Page i has been deleted: what was noted for the pages after it moves down by one.
    void pageRemoved(int i);

    // The name under which a damaged page file at path is kept: path + ".damaged", or, when
    // that is taken, with the time and if need be a count after it.
    static QString keptName(const QString &path);

private:
    mutable QMutex m_mutex;
    // Only pages whose file may not simply be replaced.
    QHash<int, PageReadResult> m_reads;
};

#endif // PAGEFILEGUARD_H
