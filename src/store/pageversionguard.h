#ifndef PAGEVERSIONGUARD_H
#define PAGEVERSIONGUARD_H

#include "filestamp.h"
#include "storeresult.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

// Keeps what other programs do to the page files from being lost under our saves:
// - each page file's version is noted when it is read or written; before a save replaces a
//   file that is no longer that version (a sync tool put another there, an editor wrote
//   into it), the other version is kept beside it as n.tavro.conflict-<date>-<time>, a name
//   that start-up never takes for a page;
// - the page folder is held open from the start, so that when it is moved away while the
//   pages are open the store notices it (its name now leads elsewhere, or nowhere, while the
//   folder itself still exists) and writes nothing in a folder that is not the pages' own;
//   its pages can still be read through folderHeld().
// A folder that was deleted rather than moved holds nothing any more: the next folder made
// at its name is taken as the pages' folder. Safe to use from several threads: autosave
// writes from a worker thread.
class PageVersionGuard
{
public:
    PageVersionGuard() = default;
    ~PageVersionGuard();
    PageVersionGuard(const PageVersionGuard &) = delete;
    PageVersionGuard &operator=(const PageVersionGuard &) = delete;

    // The folder at this name holds the pages from now on, unless one is held already.
    void holdFolder(const QString &folder);
    // Why nothing may be written in the folder at that name: the folder held has been moved
    // away (or another stands in its place). Empty while it may; a folder held that was
    // deleted gives way to whatever is made at its name next.
    QString folderProblem(const QString &folder);
    // A path that leads to the folder held wherever it now is; empty when none is held.
    QString folderHeld() const;

    // Page n's file at path is the version the program knows now (just read or written).
    void noteVersion(int n, const QString &path);
    // Page n's file at path is still the version noted (true when none was noted).
    bool isNotedVersion(int n, const QString &path) const;
    // Before page n's file at path is replaced: when it is not the version noted, it is
    // kept as conflictName(path) first, and remembered for takeKept(). Fails, and the file
    // must then stay, when it cannot be kept.
    StoreResult keepOtherVersion(int n, const QString &path);
    // The paths other versions were kept under since the last call.
    QStringList takeKept();
    // Page i has been deleted: the pages after it take the next lower number.
    void pageRemoved(int i);

    // path + ".conflict-<yyyyMMdd>-<HHmmss>", with a count after it when that is taken.
    static QString conflictName(const QString &path);
    // Keeps the file at path as conflictName(path), linked where it can be, copied
    // otherwise; kept gets the name. For any file a save is about to replace (a memo too).
    static StoreResult keepAside(const QString &path, QString &kept);

private:
    mutable QMutex m_mutex;
    int m_folderFd = -1;
    QHash<int, FileStamp> m_versions;
    QStringList m_kept;
};

#endif // PAGEVERSIONGUARD_H
