/*
 * Loads a page through the page store and turns the outcome into messages that begin with its
 * path.
 */
#include "loadedpage.h"

#include "pagestore.h"

namespace {

QString describe(const QString &path, const QString &problem)
{
    return QStringLiteral("%1: %2").arg(path, problem);
}

} // namespace

QString LoadedPage::error() const
{
    switch (read.status) {
    case PageReadResult::Complete:
        return QString();
    case PageReadResult::Missing:
        return describe(path, QStringLiteral("cannot be read (no such file)"));
    case PageReadResult::Unreadable:
        return describe(path, QStringLiteral("cannot be read: the file %1").arg(read.reason));
    // Two cases share this status: a page read in part is usable and gives no error, while one
    // that gave nothing gets the last message.
    case PageReadResult::Damaged:
        break;
    }
    if (isDamaged()) {
        return QString();
    }
    return describe(path, QStringLiteral("is not a page file: the file %1").arg(read.reason));
}

QString LoadedPage::damageNotice(const QString &used) const
{
    if (!isDamaged()) {
        return QString();
    }
    // Both texts go in with one arg() call, so a percent sign and digit within the reason is not
    // filled in.
    return describe(path,
                    QStringLiteral("damaged at byte %1: the file %2; %3 what comes before")
                        .arg(read.damageOffset)
                        .arg(read.reason, used));
}

LoadedPage loadPage(const QString &path)
{
    LoadedPage page;
    page.path = path;
    page.read = PageStore::loadFile(path, page.document);
    return page;
}
