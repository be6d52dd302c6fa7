#ifndef LOADEDPAGE_H
#define LOADEDPAGE_H

#include "pagereadresult.h"
#include "tavrodocument.h"

#include <QString>

// A page file as the program reads it: through the page store's one load path, so a pipe
// or a device under a page's name never blocks, and a damaged page gives what could be read.
struct LoadedPage
{
    QString path;
    TavroDocument document;
    PageReadResult read;

    // Something of the file is a page: it was read whole or in part.
    bool isUsable() const { return read.status == PageReadResult::Complete || isDamaged(); }
    bool isDamaged() const { return read.status == PageReadResult::Damaged && !read.readNothing(); }
    // Why nothing of it can be exported; empty when it is usable.
    QString error() const;
    // For a page read in part: that the file is damaged, where, and that only what comes
    // before was used ("exported", "searched"). Empty otherwise.
    QString damageNotice(const QString &used = QStringLiteral("exported")) const;
};

// The page file at path, read as the window and tavro-export read every page.
LoadedPage loadPage(const QString &path);

#endif // LOADEDPAGE_H
