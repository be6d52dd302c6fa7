#ifndef TAVROEXITSAVER_H
#define TAVROEXITSAVER_H

#include "exitsignals.h"

#include <QObject>

class Tavro;

// Keeps the last change when the program is ended from outside rather than by Quit:
// - SIGTERM, SIGHUP and SIGINT (ExitSignals) save the page shown and an open memo, then end
//   every event loop with the exit code 128 + the signal's number; the window then goes
//   as after Quit, and its lock with it;
// - a broken X connection: Qt's xcb plugin tells the program nothing and ends the process
//   with exit(1) from inside the event loop, on the main thread. An atexit() hook saves
//   there, with nothing asked and no window drawn, and lets the pages' lock go, since no
//   destructor of the window runs after that exit().
// One saver for the one window of the program; it must go before the window does.
class TavroExitSaver : public QObject
{
    Q_OBJECT

public:
    explicit TavroExitSaver(Tavro *window);
    ~TavroExitSaver() override;

    // Saves what is not in the files yet: a glyph waiting for its timer, the page shown and
    // an open memo. Asks nothing, whatever fails.
    void saveNow();

private:
    void endOnSignal(int signalNumber);
    static void saveAtExit();

    Tavro *m_window;
    ExitSignals m_signals;
};

#endif // TAVROEXITSAVER_H
