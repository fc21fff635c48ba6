#include "app/GuiMain.h"

#include "settings/SettingsFile.h"
#include "startup/ModMain.h"

#ifdef Q_OS_UNIX
#include "sim/SimulatedUnit.h"
#include <QTemporaryDir>
#endif

#include <QApplication>

#ifdef CID_WARM_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <thread>
#endif

#include <cstdio>
#include <memory>

extern "C" Q_DECL_EXPORT int cidGuiMain(int argc, char *argv[], const char *portPattern,
                                        const char *logPath, const char *simulate)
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

    cid::StartupOptions options;
    options.portPattern = QString::fromUtf8(portPattern);
    options.logPath = QString::fromUtf8(logPath);

#ifdef Q_OS_UNIX
    std::unique_ptr<QTemporaryDir> simulationDir; // only when simulating
    std::unique_ptr<cid::sim::SimulatedUnit> unit;
    if (simulate) {
        QString error;
        simulationDir = std::make_unique<QTemporaryDir>();
        unit =
            cid::sim::startSimulation(QString::fromUtf8(simulate), simulationDir->path(), &error);
        if (!unit) {
            std::fprintf(stderr, "cid-setup: cannot start the simulated unit: %s\n",
                         qPrintable(error));
            return 1;
        }
        options.portPattern = unit->portPath();
        std::fprintf(stderr, "cid-setup: every port number opens the simulated unit at %s\n",
                     qPrintable(unit->portPath()));
    }
#else
    Q_UNUSED(simulate);
#endif

    cid::ModMain program(cid::SettingsFile::forApplication());
    program.Main(options);
    return QApplication::exec();
}
