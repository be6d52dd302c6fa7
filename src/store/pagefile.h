#ifndef PAGEFILE_H
#define PAGEFILE_H

#include "pagereadresult.h"

#include <QString>

class TavroDocument;

// Page files on disk, through the page codec. Only a regular file is opened, and only
// without blocking, so a pipe or a device under a page's name never waits or acts; a file
// that tells no size (as those under /proc do) is read up to its end, within a bound.

// Reads the page file at path into document and returns true when it is a page file, read
// whole or in part. The document is reset when the file is not a page file, and left as it
// was when there is no file or it cannot be opened. result, when given, tells how the read
// went: whether all of the file is in the document. No end marker is added.
bool loadPageFile(TavroDocument &document, const QString &path, PageReadResult *result = nullptr);

// Writes the document as the page file at path, atomically (AtomicFile); false with the
// system's words in error, when given, on failure.
bool savePageFile(const TavroDocument &document, const QString &path, QString *error = nullptr);

#endif // PAGEFILE_H
