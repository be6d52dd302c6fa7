/*
 * Turns the command line of tavro-export into a ParsedArguments, and supplies the help text.
 * parseExportArguments checks in a fixed order and stops at the first problem: syntax, then help
 * and version, then the option values, then the page files, and last the output, whose check needs
 * the number of pages. It prints nothing and does not exit; the caller acts on the returned
 * action. Both functions take their limits from the constants in ExportOptions, so the ranges that
 * are checked and those the help shows agree.
 */
#include "exportoptions.h"

#include <QCommandLineParser>
#include <QThread>

namespace {

// Reads a whole decimal number within minimum .. maximum; false for anything else.
bool parseBoundedInt(const QString &text, int minimum, int maximum, int &value)
{
    bool ok = false;
    // Fails for an empty text, for "12px" or "1.5", and for a number too big for an int. With base
    // 10 given, "010" is ten and "0x20" is refused.
    const int number = text.toInt(&ok, 10);
    if (!ok || number < minimum || number > maximum) {
        return false;
    }
    // Set on success alone, so a caller's default survives a refused text.
    value = number;
    return true;
}

QString rangeError(const QString &option, const QString &text, int minimum, int maximum)
{
    // The user's text is filled in last. Each arg() replaces the lowest placeholder left in the
    // whole string, so a "%2" typed by the user would be taken for one if it went in earlier.
    return QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
        .arg(option)
        .arg(minimum)
        .arg(maximum)
        .arg(text);
}

} // namespace

ParsedArguments parseExportArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A value name, here "W", is what makes an option take a value. The descriptions stay empty
    // because exportHelpText has the help written out.
    const QCommandLineOption widthOption(QStringLiteral("width"), QString(), QStringLiteral("W"));
    const QCommandLineOption charHeightOption(QStringLiteral("char-height"), QString(),
                                              QStringLiteral("H"));
    const QCommandLineOption outputOption(
        QStringList { QStringLiteral("o"), QStringLiteral("output") }, QString(),
        QStringLiteral("OUT"));
    const QCommandLineOption jobsOption(QStringList { QStringLiteral("j"), QStringLiteral("jobs") },
                                        QString(), QStringLiteral("N"));
    const QCommandLineOption paperOption(QStringLiteral("paper"), QString(),
                                         QStringLiteral("PAPER"));
    const QCommandLineOption helpOption(
        QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({ widthOption, charHeightOption, outputOption, jobsOption, paperOption,
                        helpOption, versionOption });

    // The action starts as UsageError, so each early return below that sets just the error message
    // is already a complete answer.
    ParsedArguments result;
    // parse() reports an unknown option or a missing value and leaves the rest to us, where
    // process() would print the message and end the program.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Help and version come before the values are looked at, so "--help --width 0" still shows the
    // help, and help wins when both are given. An unknown option beside them is an error all the
    // same, as parse() has failed by then.
    if (parser.isSet(helpOption)) {
        result.action = ParsedArguments::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = ParsedArguments::Action::ShowVersion;
        return result;
    }

    // A reference into result, so what is stored here is what the caller receives.
    ExportOptions &options = result.options;
    if (parser.isSet(widthOption)) {
        // When an option is repeated, value() gives the last one, and the earlier ones are not
        // checked.
        const QString text = parser.value(widthOption);
        if (!parseBoundedInt(text, ExportOptions::MinimumWidth, ExportOptions::MaximumWidth,
                             options.width)) {
            result.error = rangeError(QStringLiteral("width"), text, ExportOptions::MinimumWidth,
                                      ExportOptions::MaximumWidth);
            return result;
        }
    }
    if (parser.isSet(charHeightOption)) {
        const QString text = parser.value(charHeightOption);
        if (!parseBoundedInt(text, ExportOptions::MinimumCharHeight,
                             ExportOptions::MaximumCharHeight, options.charHeight)) {
            result.error
                = rangeError(QStringLiteral("char-height"), text, ExportOptions::MinimumCharHeight,
                             ExportOptions::MaximumCharHeight);
            return result;
        }
    }

    if (parser.isSet(paperOption)) {
        const QString text = parser.value(paperOption);
        if (!paperFromName(text, &options.paper)) {
            // The message lists the paper names itself, so it has to change along with those
            // paperFromName takes.
            result.error = QStringLiteral("--paper takes a4, letter or fit, not \"%1\"").arg(text);
            return result;
        }
    }

    // The default is held within 1 to MaximumJobs: 8 threads give 8 jobs, 2000 would give 1024. A
    // -j below replaces it.
    options.jobs = qBound(1, QThread::idealThreadCount(), ExportOptions::MaximumJobs);
    if (parser.isSet(jobsOption)) {
        const QString text = parser.value(jobsOption);
        if (!parseBoundedInt(text, 1, ExportOptions::MaximumJobs, options.jobs)) {
            // Worded apart from rangeError, which would put two dashes before the name. The user's
            // text again goes in last.
            result.error = QStringLiteral("-j takes a whole number from 1 to %1, not \"%2\"")
                               .arg(ExportOptions::MaximumJobs)
                               .arg(text);
            return result;
        }
    }

    // Everything that is not an option or an option's value is a page file, kept in the order
    // given. The list must be filled before the output is checked, as the PNG case counts it.
    options.pagePaths = parser.positionalArguments();
    if (options.pagePaths.isEmpty()) {
        result.error = QStringLiteral("no page file given");
        return result;
    }

    // Without -o the output stays PngBesidePages and outputPath stays empty.
    if (parser.isSet(outputOption)) {
        options.outputPath = parser.value(outputOption);
        // The ending alone decides the format, in either case of letters, so "Notes.PDF" is a PDF.
        // A name with neither ending, an empty one included, is an error.
        if (options.outputPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            options.output = ExportOptions::Output::Pdf;
        } else if (options.outputPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            // "-o out.png a.tavro b.tavro" stops here, while the same two pages with "-o out.pdf"
            // go through.
            if (options.pagePaths.size() > 1) {
                result.error = QStringLiteral("a PNG holds one page; name a .pdf output for "
                                              "several page files");
                return result;
            }
            options.output = ExportOptions::Output::Png;
        } else {
            result.error = QStringLiteral("the output \"%1\" must end in .png or .pdf")
                               .arg(options.outputPath);
            return result;
        }
    }

    // The one place that sets Export, reached when every check has passed.
    result.action = ParsedArguments::Action::Export;
    return result;
}

QString exportHelpText()
{
    // The arg() calls fill %1 to %7 in the order they are written, so a new placeholder needs its
    // argument at the matching place; %3 becomes 480 and %6 becomes 24. Figures typed straight
    // into the text, such as the 15 mm margins and the 14,400 points, follow no constant and must
    // be changed by hand. The last argument names the paper used when --paper is absent, and shows
    // a4 for anything but Letter.
    return QStringLiteral(
               "Usage: tavro-export [--width W] [--char-height H] [--paper PAPER] [-j N] [-o OUT] "
               "PAGE.tavro...\n"
               "\n"
               "Turns Tavro page files into images, without a window or a display.\n"
               "\n"
               "Options:\n"
               "  --width W          image width in pixels, %1 to %2 (default %3); lines\n"
               "                     wrap at this width\n"
               "  --char-height H    character height in pixels, %4 to %5 (default %6);\n"
               "                     characters and lines are spaced by H / 4; on paper\n"
               "                     the height in points\n"
               "  --paper PAPER      the pages of OUT.pdf: a4 or letter (default: the\n"
               "                     locale's, here %7) with 15 mm margins, the lines at\n"
               "                     the paper's text width, the ink and light ruled lines\n"
               "                     only, each page file on sheets of its own, cut\n"
               "                     between lines and numbered in the footer; or fit\n"
               "  -o, --output OUT   write to OUT instead of beside the page files:\n"
               "                     OUT.png takes exactly one page file and holds the same\n"
               "                     image as Tavro's \"Export PNG\";\n"
               "                     OUT.pdf holds the page files in the order given,\n"
               "                     drawn as vector lines, on paper (see --paper) or\n"
               "                     with fit one page per page file, W points wide and\n"
               "                     as high as its lines need, the image of \"Export\n"
               "                     PNG\"; a page taller than 14,400 points is cut\n"
               "                     between lines over several PDF pages\n"
               "  -j, --jobs N       export up to N page files at once, on as many threads\n"
               "                     (default: one per core); the outputs, messages and\n"
               "                     exit status are those of one at a time\n"
               "  -h, --help         show this text\n"
               "  --version          show the version\n"
               "\n"
               "Without -o, every PAGE.tavro is exported as PAGE.png beside it.\n"
               "Every file is written whole or not at all.\n"
               "\n"
               "A damaged page file is exported as far as it could be read, and named on\n"
               "standard error with the byte where the damage starts.\n"
               "\n"
               "Exit status: 0 when everything was written (damaged pages included); 1\n"
               "when a page file cannot be read or is not a page file, or an output cannot\n"
               "be written, is not a regular file or is one of the page files (other\n"
               "pages are still exported as PNGs; a PDF is written only if every page\n"
               "file was read); 2 for a usage error or a value out of range.\n")
        .arg(ExportOptions::MinimumWidth)
        .arg(ExportOptions::MaximumWidth)
        .arg(ExportOptions::DefaultWidth)
        .arg(ExportOptions::MinimumCharHeight)
        .arg(ExportOptions::MaximumCharHeight)
        .arg(ExportOptions::DefaultCharHeight)
        .arg(defaultPaper() == Paper::Letter ? QStringLiteral("letter") : QStringLiteral("a4"));
}
