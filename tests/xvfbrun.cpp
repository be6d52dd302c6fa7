// Runs a test program on an X11 desktop of its own (Xvfb and openbox, see xvfbtesting.h)
// on Qt's xcb platform, so that a test written for the offscreen platform also checks keys,
// focus and menus as X11 delivers them. Usage: xvfbrun PROGRAM [ARGUMENTS...]; exits with
// the program's status, or 3 when the desktop could not be started.

#include "xvfbtesting.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: xvfbrun PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const QStringList missing = XvfbDesktop::missingTools();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "xvfbrun: %s missing: run scripts/install-deps.sh\n",
                     qPrintable(missing.join(QStringLiteral(", "))));
        return 3;
    }
    XvfbDesktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "xvfbrun: Xvfb or openbox did not start\n");
        return 3;
    }
    QProcess test;
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    test.start(arguments.takeFirst(), arguments);
    if (!test.waitForStarted(10000)) {
        std::fprintf(stderr, "xvfbrun: %s\n", qPrintable(test.errorString()));
        return 3;
    }
    // ctest's own timeout ends a test that hangs.
    test.waitForFinished(-1);
    return test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
}
