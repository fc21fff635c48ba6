#include "gui/GuiMain.h"

#include "config/core/Texts.h"
#include "options/ExitStatus.h"
#include "session/Session.h"
#include "session/TerminationSignals.h"
#include "settings/SettingsFile.h"
#include "startup/ModMain.h"

#include <QApplication>
#include <QTimer>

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

    cid::TerminationSignals termination;
    cid::Session session(options);
    // A traffic log that cannot be used is told over the dialog; the windows go on without it.
    const QString logError = session.openLog();
    if (!logError.isEmpty())
        std::fprintf(stderr, "cid-setup: cannot use the traffic log %s\n", qPrintable(logError));
    if (const QString error = session.startSimulation(); !error.isEmpty()) {
        std::fprintf(stderr, "cid-setup: cannot start the simulated unit: %s\n", qPrintable(error));
        return cid::ExitStatus::NoSimulation;
    }
    if (!session.simulatedPortPath().isEmpty())
        std::fprintf(stderr, "cid-setup: every port number opens the simulated unit at %s\n",
                     qPrintable(session.simulatedPortPath()));
    if (const int signal = cid::TerminationSignals::pending())
        return cid::TerminationSignals::statusFor(signal);

    cid::ModMain program(cid::SettingsFile::forApplication(), session);
    QObject::connect(
        &termination, &cid::TerminationSignals::received, &termination,
        [&program](int signal) { program.end(cid::TerminationSignals::statusFor(signal)); });
    program.Main();
    if (!logError.isEmpty())
        QTimer::singleShot(0, &termination, [&program, logError] {
            if (program.form2())
                program.form2()->messages().show(cid::texts::logNotUsable(), logError);
        });
    return QApplication::exec();
}
