#include "qpeapplication.h"
#include "tavro.h"
#include "tavrocommandline.h"
#include "tavroexitsaver.h"
#include "tavropaths.h"
#include "tavrosession.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of --home as bytes, made absolute so that it names the same folder wherever
// the program looks from; empty when it is no folder.
QByteArray absoluteFolder(const QByteArray &folder)
{
    struct stat info
    {
    };
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return QByteArray();
    }
    if (folder.startsWith('/')) {
        return folder;
    }
    char *const here = ::getcwd(nullptr, 0);
    const QByteArray absolute = here ? QByteArray(here) + '/' + folder : QByteArray();
    std::free(here);
    return absolute;
}

} // namespace

int main(int argc, char *argv[])
{
    const TavroCommandLine options = TavroCommandLine::parse(argc, argv);
    switch (options.action()) {
    case TavroCommandLine::ShowHelp:
        std::fputs(qPrintable(TavroCommandLine::usage()), stdout);
        return 0;
    case TavroCommandLine::ShowVersion:
        std::fputs(qPrintable(TavroCommandLine::versionText()), stdout);
        return 0;
    case TavroCommandLine::UsageError:
        std::fprintf(stderr, "tavro: %s\nTry 'tavro --help' for more information.\n",
                     qPrintable(options.error()));
        return 2;
    case TavroCommandLine::Run:
        break;
    }
    if (!options.homeFolder().isEmpty()) {
        const QByteArray home = absoluteFolder(options.homeFolder());
        if (home.isEmpty()) {
            std::fprintf(stderr, "tavro: --home %s: no such folder\n",
                         options.homeFolder().constData());
            return 2;
        }
        setHomeOverride(home);
    }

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
