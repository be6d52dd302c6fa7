#ifndef TAVROCOMMANDLINE_H
#define TAVROCOMMANDLINE_H

#include <QByteArray>
#include <QString>

// The options of the tavro program, read from main()'s arguments before any Qt object
// exists, so that --help and --version work without a display. The home folder is kept as
// the bytes given, since a folder's name need not be UTF-8.
class TavroCommandLine
{
public:
    enum Action {
        Run, // start the window
        ShowHelp, // print usage() and exit 0
        ShowVersion, // print versionText() and exit 0
        UsageError // print error() and the usage line, exit 2
    };

    static TavroCommandLine parse(int argc, const char *const *argv);

    Action action() const { return m_action; }
    // The folder of --home, empty when not given.
    QByteArray homeFolder() const { return m_homeFolder; }
    // What was wrong, for UsageError.
    QString error() const { return m_error; }

    static QString usage();
    static QString versionText();

private:
    Action m_action = Run;
    QByteArray m_homeFolder;
    QString m_error;
};

#endif // TAVROCOMMANDLINE_H
