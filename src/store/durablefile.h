#ifndef DURABLEFILE_H
#define DURABLEFILE_H

#include "storeresult.h"

#include <QString>

// File steps that are durable once they return success: the folder that changed has been
// synced, so a power cut cannot undo them or reorder them with the steps that follow.

// The system's text for an errno value ("No space left on device").
QString systemErrorText(int errorNumber);

// Syncs the folder that holds path (for a link, the folder of what it leads to), so that a
// rename or a removal in it survives a power cut.
StoreResult syncFolderOf(const QString &path);

// Puts a copy of from under the name to, replacing what was there in one atomic step;
// from stays. A hard link where the file system has them, else a copied file.
StoreResult duplicateFile(const QString &from, const QString &to);

// Copies the regular file from over to through an atomic write (AtomicFile); from stays.
StoreResult copyFileAtomically(const QString &from, const QString &to);

// Removes the file; one that is not there counts as removed.
StoreResult removeFile(const QString &path);

#endif // DURABLEFILE_H
