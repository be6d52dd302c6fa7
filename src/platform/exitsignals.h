#ifndef EXITSIGNALS_H
#define EXITSIGNALS_H

#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

// Turns the signals that ask a program to end (SIGTERM, SIGHUP, SIGINT) into a Qt signal on
// the thread that made this object, so that the program can save and quit as its own Quit
// does. The system's handler does the one thing a handler may: it writes the signal's number
// into a pipe, whose other end a QSocketNotifier reads in the event loop. One object at a
// time; the default actions come back when it goes.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

    // False when the pipe or the handlers could not be set up: the signals then end the
    // program as they always have.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

#endif // EXITSIGNALS_H
