/*
 * Turns main()'s arguments into one value that says what the program is to do. parse() walks them
 * from left to right and returns at the first help, version or error it meets, so later arguments
 * are not looked at; reaching the end leaves the action at Run. usage() and versionText() supply
 * the texts for the caller to print.
 */
#include "tavrocommandline.h"

#include <cstring>

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "unknown"
#endif

namespace {

// An argument as words for a message: decoded for reading, never used as a name.
QString shown(const char *argument)
{
    // The cut keeps a very long argument from swamping the message.
    return QString::fromLocal8Bit(argument).left(200);
}

} // namespace

TavroCommandLine TavroCommandLine::parse(int argc, const char *const *argv)
{
    TavroCommandLine line;
    // Returns a copy of the shared result, so a home folder read earlier stays in it beside the
    // error.
    const auto fail = [&line](const QString &error) {
        line.m_action = UsageError;
        line.m_error = error;
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const char *const argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.m_action = ShowHelp;
            return line;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            line.m_action = ShowVersion;
            return line;
        }
        if (std::strcmp(argument, "--home") == 0) {
            if (i + 1 >= argc) {
                return fail(QStringLiteral("--home needs a folder"));
            }
            // Takes the next argument whatever it looks like: "--home --help" names a folder
            // called --help. A repeated --home replaces the earlier one.
            line.m_homeFolder = QByteArray(argv[++i]);
        } else if (std::strncmp(argument, "--home=", 7) == 0) {
            line.m_homeFolder = QByteArray(argument + 7);
        } else if (argument[0] == '-') {
            return fail(QStringLiteral("unknown option %1").arg(shown(argument)));
        } else {
            return fail(QStringLiteral("unexpected argument %1").arg(shown(argument)));
        }
        // Only the two --home forms get here; this catches "--home=" and an empty argument after
        // --home.
        if (line.m_homeFolder.isEmpty()) {
            return fail(QStringLiteral("--home needs a folder"));
        }
    }
    return line;
}

QString TavroCommandLine::usage()
{
    return QStringLiteral(
        "Usage: tavro [--home DIR]\n"
        "A handwriting word processor: each glyph written becomes one character of the page.\n"
        "\n"
        "Options:\n"
        "  --home DIR     keep the pages, memos and exported image under the folder DIR\n"
        "                 (which must exist) in place of the home folder; each such folder\n"
        "                 is a notebook of its own, open in one window at a time\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n");
}

QString TavroCommandLine::versionText()
{
    return QStringLiteral("tavro %1\n").arg(QLatin1String(TAVRO_VERSION));
}
