// tavro-export: page files to PNG images or one PDF, without a window or a display.

#include "exportoptions.h"
#include "pageexport.h"

#include <QCoreApplication>
#include <QTextStream>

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

int exportPngBesidePages(const ExportOptions &options)
{
    int status = ExitOk;
    for (const QString &pagePath : options.pagePaths) {
        TavroDocument page;
        QString error;
        if (!loadPageFile(pagePath, page, error)
            || !writePagePng(page, options.width, options.charHeight, pngPathBeside(pagePath),
                             error)) {
            reportError(error);
            status = ExitFileError;
        }
    }
    return status;
}

int exportPng(const ExportOptions &options)
{
    TavroDocument page;
    QString error;
    if (!loadPageFile(options.pagePaths.constFirst(), page, error)
        || !writePagePng(page, options.width, options.charHeight, options.outputPath, error)) {
        reportError(error);
        return ExitFileError;
    }
    return ExitOk;
}

int exportPdf(const ExportOptions &options)
{
    QList<TavroDocument> pages;
    bool allRead = true;
    for (const QString &pagePath : options.pagePaths) {
        TavroDocument page;
        QString error;
        if (loadPageFile(pagePath, page, error)) {
            pages.append(page);
        } else {
            reportError(error);
            allRead = false;
        }
    }
    if (!allRead) {
        reportError(QStringLiteral("%1: not written, since a page file could not be read")
                        .arg(options.outputPath));
        return ExitFileError;
    }
    QString error;
    if (!writePagesPdf(pages, options.width, options.charHeight, options.outputPath, error)) {
        reportError(error);
        return ExitFileError;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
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
