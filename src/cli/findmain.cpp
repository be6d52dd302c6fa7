// tavro-find: where a handwritten word was written, on page files, without a window.

#include "findoptions.h"
#include "inksearch.h"
#include "loadedpage.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Exit statuses, as --help states them.
const int ExitFound = 0;
const int ExitNotFound = 1;
const int ExitUsageError = 2;

// One stream is shared by every message and is made on first use, so it exists no matter which
// function reports first.
QTextStream &standardError()
{
    static QTextStream stream(stderr);
    return stream;
}

void reportError(const QString &message)
{
    // Qt::endl flushes as well as ending the line; without that, messages would sit in the static
    // stream's buffer until the program exits.
    standardError() << "tavro-find: " << message << Qt::endl;
}

// Hands back the exit status, so that main() can report and leave in one statement.
int usageError(const QString &message)
{
    reportError(message);
    standardError() << "Try 'tavro-find --help' for more information." << Qt::endl;
    return ExitUsageError;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavro-find"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRO_VERSION));

    // The application object must exist by now, since arguments() reads the command line through
    // it.
    const ParsedFindArguments parsed = parseFindArguments(QCoreApplication::arguments());
    switch (parsed.action) {
    case ParsedFindArguments::Action::ShowHelp:
        QTextStream(stdout) << findHelpText();
        return ExitFound;
    case ParsedFindArguments::Action::ShowVersion:
        QTextStream(stdout) << "tavro-find " << TAVRO_VERSION << Qt::endl;
        return ExitFound;
    case ParsedFindArguments::Action::UsageError:
        return usageError(parsed.error);
    case ParsedFindArguments::Action::Find:
        break;
    }
    const FindOptions &options = parsed.options;

    const LoadedPage querySource = loadPage(options.queryPath);
    // Without a query there is nothing to look for, so an unreadable one ends the run with status
    // 2; an unreadable page further down is only reported and skipped.
    if (!querySource.isUsable()) {
        return usageError(querySource.error());
    }
    if (querySource.isDamaged()) {
        reportError(querySource.damageNotice(QStringLiteral("searched")));
    }
    const InkQuery query(querySource.document.characters().toList());
    if (query.isEmpty()) {
        return usageError(
            QStringLiteral("%1: the query holds no handwritten glyph").arg(options.queryPath));
    }

    // Pages one at a time, each searched as its features are ready: a page's characters
    // go before the next page is read.
    QList<InkSearch::Page> pages;
    // Runs parallel to pages: both grow together, and only for a usable file. With a, b and c
    // given and b unreadable, c is page 1 in both lists, whereas options.pagePaths.at(1) would
    // name b.
    QStringList searchedPaths;
    for (const QString &path : options.pagePaths) {
        LoadedPage page = loadPage(path);
        if (!page.isUsable()) {
            reportError(page.error());
            continue;
        }
        if (page.isDamaged()) {
            reportError(page.damageNotice(QStringLiteral("searched")));
        }
        pages.append(std::make_shared<const PageFeatures>(page.document));
        searchedPaths.append(path);
    }

    const QList<InkMatch> matches = InkSearch().find(query, pages, options.threshold);
    QTextStream out(stdout);
    for (const InkMatch &match : matches) {
        // The score is rounded to four decimals, so 0.87654 prints as 0.8765.
        out << QString::number(match.score, 'f', 4) << '\t' << searchedPaths.at(match.page) << '\t'
            << match.index << '\t' << match.count << '\n';
    }
    out.flush();
    // Only the matches decide the status: a page that was skipped or read in part shows up on
    // standard error and nowhere else.
    return matches.isEmpty() ? ExitNotFound : ExitFound;
}
