#ifndef EXPORTOPTIONS_H
#define EXPORTOPTIONS_H

#include "pagegeometry.h"
#include "paperlayout.h"

#include <QString>
#include <QStringList>

// What one run of tavro-export is asked to do, taken from its command line.
struct ExportOptions
{
    // The export dialog's ranges, in pixels.
    static constexpr int MinimumWidth = ExportRange::MinimumWidth;
    static constexpr int MaximumWidth = ExportRange::MaximumWidth;
    static constexpr int DefaultWidth = 480;
    static constexpr int MinimumCharHeight = ExportRange::MinimumCharHeight;
    static constexpr int MaximumCharHeight = ExportRange::MaximumCharHeight;
    static constexpr int DefaultCharHeight = 24;
    // Page files exported at once (-j); the default is one per core.
    static constexpr int MaximumJobs = 1024;

    enum class Output {
        PngBesidePages, // no -o: PAGE.png beside every page file
        Png, // -o OUT.png with one page file
        Pdf, // -o OUT.pdf: one PDF page per page file
    };

    int width = DefaultWidth;
    int charHeight = DefaultCharHeight;
    int jobs = 1;
    // What a PDF's pages are: A4 or Letter paper (the locale's by default), or the picture's
    // own size with fit.
    Paper paper = defaultPaper();
    Output output = Output::PngBesidePages;
    QString outputPath;
    QStringList pagePaths;
};

// The outcome of reading a command line: options to run with, a request for the help or
// version text, or a usage error with its message.
struct ParsedArguments
{
    enum class Action {
        Export,
        ShowHelp,
        ShowVersion,
        UsageError,
    };

    Action action = Action::UsageError;
    ExportOptions options;
    QString error;
};

// arguments includes the program name, as QCoreApplication::arguments() gives it.
ParsedArguments parseExportArguments(const QStringList &arguments);

QString exportHelpText();

#endif // EXPORTOPTIONS_H
