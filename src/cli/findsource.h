#ifndef FINDSOURCE_H
#define FINDSOURCE_H

#include "pagereadresult.h"
#include "tavrodocument.h"

#include <QString>

// A query or page file as tavro-find reads it: through the page store's one load path, so
// a pipe or a device under its name never blocks, and a damaged page gives what could be
// read.
struct FindSource
{
    QString path;
    TavroDocument document;
    PageReadResult read;

    static FindSource load(const QString &path);

    // Something of the file is a page: it was read whole or in part.
    bool isUsable() const { return read.status == PageReadResult::Complete || isDamaged(); }
    bool isDamaged() const { return read.status == PageReadResult::Damaged && !read.readNothing(); }
    // Why nothing of it can be searched; empty when it is usable.
    QString error() const;
    // For a file read in part: that it is damaged, where, and that the rest is left out.
    // Empty otherwise.
    QString damageNotice() const;
};

#endif // FINDSOURCE_H
