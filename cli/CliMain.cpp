#include "cli/CliMain.h"

#include "cli/CliView.h"
#include "cli/InputLines.h"
#include "config/core/ConfigController.h"
#include "config/core/PortText.h"
#include "config/core/Texts.h"
#include "options/ProgramOptions.h"
#include "serial/TrafficLog.h"
#include "serial/UnitLine.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include "sim/SimulatedUnit.h"
#include <unistd.h>
#endif

namespace cid {

namespace {

// Shorter waits for the test suite: "protocol,baud,retry" in milliseconds.
RunTimings timingsFromEnvironment()
{
    RunTimings timings;
    const QStringList parts = qEnvironmentVariable("CID_TEST_WAITS_MS").split(QLatin1Char(','));
    if (parts.size() == 3) {
        timings.protocolWaitMs = parts[0].toInt();
        timings.baudWaitMs = parts[1].toInt();
        timings.retryWaitMs = parts[2].toInt();
    }
    return timings;
}

void printError(const QString &text, const QString &detail)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
}

bool interactive()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDIN_FILENO) != 0;
#else
    return false;
#endif
}

} // namespace

int runCli(int argc, char *argv[], const ProgramOptions &options)
{
    QCoreApplication app(argc, argv);
    QString portPattern = options.portPattern;

#ifdef Q_OS_UNIX
    std::unique_ptr<QTemporaryDir> simulationDir; // only when simulating
    std::unique_ptr<sim::SimulatedUnit> unit;
    if (options.simulate) {
        QString error;
        simulationDir = std::make_unique<QTemporaryDir>();
        unit = sim::startSimulation(*options.simulate, simulationDir->path(), &error);
        if (!unit) {
            printError(QStringLiteral("cid-setup: cannot start the simulated unit"), error);
            return 1;
        }
        portPattern = unit->portPath();
    }
#endif

    CliView view(stdout, stderr);
    ConfigController controller(view);
    view.setController(&controller);
    controller.setExitHandler([] {});
    controller.setTimings(timingsFromEnvironment());
    SerialLink &link = controller.MSComm1();
    link.setPortPattern(portPattern);
    std::unique_ptr<TrafficLog> log;
    if (!options.logPath.isEmpty()) {
        log = std::make_unique<TrafficLog>(options.logPath);
        if (!log->isOpen())
            printError(QStringLiteral("cid-setup: cannot write the log ") + options.logPath,
                       log->errorString());
        log->attach(link);
    }

    controller.Load();
    view.selectProt(options.protocolIndex);
    view.selectBaud(options.baudIndex);

    // The port, as the dialog's OK opens it; the stored text is never changed from here.
    const QString text = options.portText.value_or(SettingsFile::forApplication().readPort());
    const auto port = portNumberFromText(text);
    if (!port) {
        printError(texts::portDialogFailure(), notAPortNumber(text));
        return 2;
    }
    if (!openUnitLine(link, *port)) {
        const SerialError error = link.lastError();
        link.setPortOpen(false);
        printError(texts::portDialogFailure(), error.detail());
        return 2;
    }

    controller.Command1Click();
    InputLines input;
    while (!view.isShown(Form1View::Control::Frame2)) {
        if (interactive())
            std::fprintf(stderr, "Enter: %s   q: %s\n", view.command4Caption().toUtf8().constData(),
                         "exit");
        const std::optional<QString> answer = input.next();
        if (!answer || answer->trimmed() == QLatin1String("q")) {
            controller.ExitProgram();
            return 1;
        }
        if (!answer->trimmed().isEmpty()) {
            std::fprintf(stderr, "an empty line retries, q leaves\n");
            continue;
        }
        controller.RetryAfterReset();
    }
    return 0;
}

} // namespace cid
