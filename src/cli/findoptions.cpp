/*
 * Turns the command line into options for one search, or into a request for help, for the version
 * or for an error message, and supplies the help text. The result starts out as a usage error, so
 * a failing check only fills in the message and returns. The action becomes Find at the very end,
 * once the threshold and both kinds of file have passed.
 */
#include "findoptions.h"

#include <QCommandLineParser>

#include <cmath>

ParsedFindArguments parseFindArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The value name makes the option take a value. The description stays empty because
    // findHelpText() writes the help by hand.
    const QCommandLineOption thresholdOption(
        QStringList { QStringLiteral("t"), QStringLiteral("threshold") }, QString(),
        QStringLiteral("T"));
    const QCommandLineOption helpOption(
        QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({ thresholdOption, helpOption, versionOption });

    ParsedFindArguments result;
    // parse() only reports a failure, where process() would print it and end the program itself.
    // An unknown option fails here even when --help is also given.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Asked before the threshold and the files are checked, so "--help -t 5" still shows the help.
    // With --version given as well, help wins.
    if (parser.isSet(helpOption)) {
        result.action = ParsedFindArguments::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = ParsedFindArguments::Action::ShowVersion;
        return result;
    }

    FindOptions &options = result.options;
    if (parser.isSet(thresholdOption)) {
        const QString text = parser.value(thresholdOption);
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0 || value > 1) {
            result.error
                = QStringLiteral("--threshold takes a number from 0 to 1, not \"%1\"").arg(text);
            return result;
        }
        options.threshold = value;
    }

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        result.error = QStringLiteral("no query file given");
        return result;
    }
    if (files.size() < 2) {
        result.error = QStringLiteral("no page file given");
        return result;
    }
    // The first file is the query and the rest are pages, in the order given: "q a b" searches a
    // and b for q.
    options.queryPath = files.constFirst();
    options.pagePaths = files.mid(1);
    result.action = ParsedFindArguments::Action::Find;
    return result;
}

QString findHelpText()
{
    // The default is filled in from the constant, so the text follows when DefaultInkThreshold
    // changes.
    return QStringLiteral(
               "Usage: tavro-find [--threshold T] QUERY.tavro PAGE.tavro...\n"
               "Finds the handwritten word of QUERY.tavro on the pages: the query's glyphs, in\n"
               "order, are compared ink with ink with every run of as many glyphs of a page\n"
               "that holds no space or line break.\n"
               "\n"
               "  -t, --threshold T  the least score a match needs, 0 to 1 (default %1);\n"
               "                     0 prints every candidate\n"
               "  -h, --help         this text\n"
               "      --version      the version\n"
               "\n"
               "Prints one line per match, best first:\n"
               "  SCORE<TAB>PAGE-FILE<TAB>INDEX<TAB>COUNT\n"
               "SCORE is 1 for the same ink; INDEX is the first character of the run in the\n"
               "page, COUNT its length. Files that cannot be read are named on standard error\n"
               "and left out; of a damaged page, what comes before the damage is searched.\n"
               "\n"
               "Exit status: 0 when something was found, 1 when nothing was, 2 for a usage\n"
               "error (a query file that cannot be read or holds no glyph is one).\n")
        .arg(DefaultInkThreshold);
}
