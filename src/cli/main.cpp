// tavro-export: page files to PNG images or one PDF, without a window or a display.

#include "exportoptions.h"
#include "orderedjobs.h"
#include "pageexport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Exit statuses, as --help states them.
const int ExitOk = 0;
const int ExitFileError = 1;
const int ExitUsageError = 2;

QTextStream &standardError()
{
    static QTextStream stream(stderr);
    return stream;
}

void reportError(const QString &message)
{
    standardError() << "tavro-export: " << message << Qt::endl;
}

// What exporting one page file gave: its messages, in the order they arose.
struct PageReport
{
    QStringList messages;
    bool failed = false;

    void fail(const QString &message)
    {
        messages.append(message);
        failed = true;
    }
};

// Exports one page file beside itself; the page's PNG is painted on `threads` threads.
PageReport exportBesidePage(const ExportOptions &options, int index, int threads)
{
    PageReport report;
    const QString &pagePath = options.pagePaths.at(index);
    const LoadedPage page = loadPage(pagePath);
    if (!page.isUsable()) {
        report.fail(page.error());
        return report;
    }
    if (page.isDamaged()) {
        report.messages.append(page.damageNotice());
    }
    const QString output = pngPathBeside(pagePath);
    const QString problem = outputProblem(output, options.pagePaths);
    QString error;
    if (!problem.isEmpty()) {
        report.fail(problem);
    } else if (!writePagePng(page.document, options.width, options.charHeight, threads, output,
                             error)) {
        report.fail(error);
    }
    return report;
}

int exportPngBesidePages(const ExportOptions &options)
{
    const int count = int(options.pagePaths.size());
    // The cores are shared out between the pages exported at once.
    const int threadsPerPage = qMax(1, options.jobs / qBound(1, options.jobs, count));
    std::vector<PageReport> reports { size_t(count) };
    int status = ExitOk;
    runOrderedJobs(
        count, options.jobs,
        [&](int i) { reports[size_t(i)] = exportBesidePage(options, i, threadsPerPage); },
        [&](int i) {
            PageReport &report = reports[size_t(i)];
            for (const QString &message : std::as_const(report.messages)) {
                reportError(message);
            }
            if (report.failed) {
                status = ExitFileError;
            }
            report = PageReport();
        });
    return status;
}

int exportPng(const ExportOptions &options)
{
    const LoadedPage page = loadPage(options.pagePaths.constFirst());
    if (!page.isUsable()) {
        reportError(page.error());
        return ExitFileError;
    }
    if (page.isDamaged()) {
        reportError(page.damageNotice());
    }
    const QString problem = outputProblem(options.outputPath, options.pagePaths);
    if (!problem.isEmpty()) {
        reportError(problem);
        return ExitFileError;
    }
    QString error;
    if (!writePagePng(page.document, options.width, options.charHeight, options.jobs,
                      options.outputPath, error)) {
        reportError(error);
        return ExitFileError;
    }
    return ExitOk;
}

int exportPdf(const ExportOptions &options)
{
    const int count = int(options.pagePaths.size());
    std::vector<LoadedPage> loaded { size_t(count) };
    QList<TavroDocument> pages;
    pages.reserve(count);
    bool allRead = true;
    runOrderedJobs(
        count, options.jobs, [&](int i) { loaded[size_t(i)] = loadPage(options.pagePaths.at(i)); },
        [&](int i) {
            LoadedPage &page = loaded[size_t(i)];
            if (!page.isUsable()) {
                reportError(page.error());
                allRead = false;
            } else {
                if (page.isDamaged()) {
                    reportError(page.damageNotice());
                }
                pages.append(page.document);
            }
            page = LoadedPage();
        });
    if (!allRead) {
        reportError(QStringLiteral("%1: not written, since a page file could not be read")
                        .arg(options.outputPath));
        return ExitFileError;
    }
    const QString problem = outputProblem(options.outputPath, options.pagePaths);
    if (!problem.isEmpty()) {
        reportError(problem);
        return ExitFileError;
    }
    QString error;
    PaperOptions paper;
    paper.paper = options.paper;
    paper.width = options.width;
    paper.charHeight = options.charHeight;
    if (!writePagesPdf(pages, paper, options.outputPath, error)) {
        reportError(error);
        return ExitFileError;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // The export's threads allocate next to nothing; an allocator arena for each of them
    // would cost a few mappings apiece, and every mapping holds up all the other threads.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Images and PDFs are painted without a window system: QImage, QPainter and QPdfWriter
    // need no GUI application object, so none is made and no platform plugin is loaded.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavro-export"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRO_VERSION));

    const ParsedArguments parsed = parseExportArguments(QCoreApplication::arguments());
    switch (parsed.action) {
    case ParsedArguments::Action::ShowHelp:
        QTextStream(stdout) << exportHelpText();
        return ExitOk;
    case ParsedArguments::Action::ShowVersion:
        QTextStream(stdout) << "tavro-export " << TAVRO_VERSION << Qt::endl;
        return ExitOk;
    case ParsedArguments::Action::UsageError:
        reportError(parsed.error);
        standardError() << "Try 'tavro-export --help' for more information." << Qt::endl;
        return ExitUsageError;
    case ParsedArguments::Action::Export:
        break;
    }

    const ExportOptions &options = parsed.options;
    switch (options.output) {
    case ExportOptions::Output::PngBesidePages:
        return exportPngBesidePages(options);
    case ExportOptions::Output::Png:
        return exportPng(options);
    case ExportOptions::Output::Pdf:
        return exportPdf(options);
    }
    return ExitUsageError;
}
