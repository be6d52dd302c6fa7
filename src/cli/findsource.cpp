/*
 * Loads a page file through PageStore and words the outcome for the user. load() keeps the read
 * result beside the document, and error() and damageNotice() build their messages from it; at most
 * one of the two is non-empty.
 */
#include "findsource.h"

#include "pagestore.h"

namespace {

QString describe(const QString &path, const QString &problem)
{
    // Both parts are filled in by one arg() call, so a "%2" inside a path is left as it stands.
    return QStringLiteral("%1: %2").arg(path, problem);
}

} // namespace

FindSource FindSource::load(const QString &path)
{
    FindSource source;
    source.path = path;
    source.read = PageStore::loadFile(path, source.document);
    return source;
}

QString FindSource::error() const
{
    switch (read.status) {
    case PageReadResult::Complete:
        return QString();
    case PageReadResult::Missing:
        return describe(path, QStringLiteral("cannot be read (no such file)"));
    case PageReadResult::Unreadable:
        return describe(path, QStringLiteral("cannot be read: the file %1").arg(read.reason));
    case PageReadResult::Damaged:
        break;
    }
    // Damage with something read before it counts as usable and is left to damageNotice(); damage
    // with nothing read falls through to the message below.
    if (isDamaged()) {
        return QString();
    }
    return describe(path, QStringLiteral("is not a page file: the file %1").arg(read.reason));
}

QString FindSource::damageNotice() const
{
    if (!isDamaged()) {
        return QString();
    }
    return describe(path,
                    QStringLiteral("damaged at byte %1: the file %2; searched what comes before")
                        .arg(read.damageOffset)
                        .arg(read.reason));
}
