#include "gui/GuiMain.h"

#include "session/Session.h"
#include "settings/SettingsFile.h"
#include "startup/ModMain.h"

#include <QApplication>

#ifdef CID_WARM_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <thread>
#endif

#include <cstdio>

extern "C" Q_DECL_EXPORT int cidGuiMain(int argc, char *argv[], const cid::ProgramOptions &options)
{
#ifdef CID_WARM_FONTCONFIG
    // Reading the font configuration (some thirty XML files, then the font caches) is the
    // longest single step before the first window can be laid out. It runs on the other core
    // while the application connects to the window system; the first text waits for it.
    std::thread fontconfig([] { FcInit(); });
    QApplication app(argc, argv);
    fontconfig.join();
#else
    QApplication app(argc, argv);
#endif
    QApplication::setQuitOnLastWindowClosed(false); // only the Exit buttons end the program

    cid::Session session(options);
    QString error;
    if (!session.start(&error)) {
        std::fprintf(stderr, "cid-setup: cannot start the simulated unit: %s\n", qPrintable(error));
        return 1;
    }
    if (!session.simulatedPortPath().isEmpty())
        std::fprintf(stderr, "cid-setup: every port number opens the simulated unit at %s\n",
                     qPrintable(session.simulatedPortPath()));

    cid::ModMain program(cid::SettingsFile::forApplication(), session);
    program.Main();
    return QApplication::exec();
}
