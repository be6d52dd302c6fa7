#ifndef TAVROSESSION_H
#define TAVROSESSION_H

#include <QString>

class Tavro;

// What the window keeps between runs: its size and place on the screen and the page it
// showed, in .config/tavro/tavro.conf under the home folder (an INI file, opened afresh at
// each call, so a changed HOME is followed as for every other file of the program).
class TavroSession
{
public:
    TavroSession() = delete;

    static QString settingsPath();
    // Whether the settings may be written: only into a regular file or a new one, never
    // through a link.
    static bool settingsFileIsWritable();

    // Records the window's geometry and the number of the page it shows. False when the
    // settings file could not be written.
    static bool save(const Tavro &window);
    // Gives the window its recorded geometry; false when none is recorded (the first run)
    // or the record is not one, and the window is then left as it is.
    static bool restoreGeometry(Tavro &window);
    // Shows the recorded page, as a tab change does, when that page still exists; any
    // other record leaves the page shown as it is.
    static void restorePage(Tavro &window);
};

#endif // TAVROSESSION_H
