#include "qpeapplication.h"
#include "tavro.h"
#include "tavroexitsaver.h"
#include "tavropaths.h"
#include "tavrosession.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // Without a window system Qt would abort; say why instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "tavro: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "start it from a desktop session\n");
        return 1;
    }

    // Every page lives under the home folder; without one there is nowhere to keep them.
    if (homeFolder().isEmpty()) {
        std::fprintf(stderr,
                     "tavro: cannot find your home folder: HOME is unset and the user "
                     "database gives none for this user\n");
        return 1;
    }

    // The window is destroyed before the application object, in reverse order of creation;
    // it saves nothing then: closing it has already saved the current page.
    QPEApplication app(argc, argv);
    // Refused, after a box that says why, when the pages are open in another window.
    const std::unique_ptr<Tavro> window = Tavro::open();
    if (!window) {
        return 1;
    }
    // SIGTERM, SIGHUP and a lost display save the last change and let the lock go.
    const TavroExitSaver exitSaver(window.get());
    // The page and the place of the last run; the first run starts as the handheld did.
    TavroSession::restorePage(*window);
    if (TavroSession::restoreGeometry(*window)) {
        window->show();
    } else {
        app.showMainWidget(window.get(), false);
    }
    const int result = app.exec();
    TavroSession::save(*window);
    return result;
}
