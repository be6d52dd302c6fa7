#ifndef XVFBTESTING_H
#define XVFBTESTING_H

// An X11 desktop of its own for a test: a virtual X server (Xvfb) on a free display number, with a
// light window manager (openbox) so that windows are activated and take the keyboard focus as on a
// real desktop. Runs as root without any display; ended with the object. Programs started with
// environment() run on it; xdotool() drives it.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>

class XvfbDesktop
{
public:
    XvfbDesktop()
    {
        // The server and the window manager end with the test even when it is killed
        // (a ctest timeout), so that none of them is left running.
        for (QProcess *process : { &m_server, &m_windowManager }) {
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        }
    }
    XvfbDesktop(const XvfbDesktop &) = delete;
    XvfbDesktop &operator=(const XvfbDesktop &) = delete;
    ~XvfbDesktop() { stop(); }

    // The tools this needs that are not on the machine, for a message ("run
    // scripts/install-deps.sh"); empty when all are there.
    static QStringList missingTools()
    {
        QStringList missing;
        for (const char *tool : { "Xvfb", "openbox", "xdotool", "xprop" }) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                missing << QLatin1String(tool);
            }
        }
        return missing;
    }

    // Starts the server and, unless withWindowManager is false, the window manager, and
    // waits until both are ready. On a busy machine either may now and then not come up in
    // time: the desktop is then ended and started again, a few times. False when it never
    // came up.
    bool start(bool withWindowManager = true)
    {
        for (int attempt = 0; attempt < StartAttempts; ++attempt) {
            if (startServer() && (!withWindowManager || startWindowManager())) {
                return true;
            }
            stop();
        }
        return false;
    }

    // ":93"
    QString display() const { return m_display; }
    // Ends the server at once, as a crash of the X server would.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    // The system environment for a program on this display, as a user would start it:
    // on X11, not on the tests' offscreen platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        return environment;
    }

    // Runs xdotool on this display; false when it failed. Its standard output, trimmed,
    // goes to output.
    bool xdotool(const QStringList &arguments, QString *output = nullptr) const
    {
        return runTool(QStringLiteral("xdotool"), arguments, output);
    }

    // The visible window whose title matches the pattern, waited for; empty when none shows.
    QString waitForWindow(const QString &titlePattern) const
    {
        QString windows;
        if (!xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern },
                     &windows)) {
            return QString();
        }
        return windows.section(QLatin1Char('\n'), 0, 0);
    }

    // Activates the window through the window manager and waits until it has the focus.
    bool activate(const QString &window) const
    {
        return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window })
            && xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
    }

private:
    static constexpr int StartAttempts = 3;

    void stop()
    {
        for (QProcess *process : { &m_windowManager, &m_server }) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished();
                }
            }
        }
    }

    bool runTool(const QString &tool, const QStringList &arguments, QString *output) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(tool, arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            qWarning("%s %s failed: %s", qPrintable(tool),
                     qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
            return false;
        }
        if (output) {
            *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        }
        return true;
    }

    bool startServer()
    {
        // The server picks a free display number itself, under its own lock files, and
        // writes it to the descriptor once it accepts clients: tests that start at the
        // same moment never share a display.
        m_server.start(QStringLiteral("Xvfb"),
                       { QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp") });
        if (!m_server.waitForStarted(5000)) {
            return false;
        }
        QByteArray announced;
        while (!announced.contains('\n') && m_server.state() == QProcess::Running
               && m_server.waitForReadyRead(10000)) {
            announced += m_server.readAllStandardOutput();
        }
        bool isNumber = false;
        const int number = announced.trimmed().toInt(&isNumber);
        if (!announced.contains('\n') || !isNumber || number < 0) {
            return false;
        }
        m_display = QStringLiteral(":%1").arg(number);
        return true;
    }

    bool startWindowManager()
    {
        m_windowManager.setProcessEnvironment(environment());
        // A configuration of its own would be read from HOME; the defaults are all it needs.
        m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        if (!m_windowManager.waitForStarted(5000)) {
            return false;
        }
        // Ready once it has announced itself on the root window.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && m_windowManager.state() == QProcess::Running) {
            QProcess probe;
            probe.setProcessEnvironment(environment());
            probe.start(QStringLiteral("xprop"),
                        { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
            if (probe.waitForFinished(5000) && probe.exitCode() == 0
                && probe.readAllStandardOutput().contains("window id")) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

#endif // XVFBTESTING_H
