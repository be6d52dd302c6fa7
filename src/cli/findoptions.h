#ifndef FINDOPTIONS_H
#define FINDOPTIONS_H

#include "inksimilarity.h"

#include <QString>
#include <QStringList>

// What one run of tavro-find is asked to do, taken from its command line.
struct FindOptions
{
    double threshold = DefaultInkThreshold;
    QString queryPath;
    QStringList pagePaths;
};

// The outcome of reading a command line: options to run with, a request for the help or
// version text, or a usage error with its message.
struct ParsedFindArguments
{
    enum class Action {
        Find,
        ShowHelp,
        ShowVersion,
        UsageError,
    };

    Action action = Action::UsageError;
    FindOptions options;
    QString error;
};

// arguments includes the program name, as QCoreApplication::arguments() gives it.
ParsedFindArguments parseFindArguments(const QStringList &arguments);

QString findHelpText();

#endif // FINDOPTIONS_H
