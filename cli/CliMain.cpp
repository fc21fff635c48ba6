/*
 * Takes one run from its preparation to the exit status: timings, log and simulated unit come
 * first, then the port is opened, the run starts, and retries are asked for until it succeeds or
 * the user leaves. A preparation that fails returns at once, so the run starts only on an open
 * line. The controller writes to the view; leaving by ExitProgram comes back through the exit
 * handler, which fills ending and breaks the wait for input.
 */
#include "cli/CliMain.h"

#include "cli/CliView.h"
#include "cli/InputLines.h"
#include "common/OutsideText.h"
#include "common/TerminationSignals.h"
#include "config/ConfigController.h"
#include "config/PortErrorText.h"
#include "config/PortText.h"
#include "config/Texts.h"
#include "serial/UnitLine.h"
#include "session/ExitStatus.h"
#include "session/ProgramOptions.h"
#include "session/Session.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

namespace cid {

namespace {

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
#elif defined(Q_OS_WIN)
    DWORD mode = 0; // a console (the NUL device is a character device too, but no console)
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return false;
#endif
}

} // namespace

int runCli(int argc, char *argv[], const ProgramOptions &options, bool outputClosed)
{
    QCoreApplication app(argc, argv);
    TerminationSignals termination;
    QString waitsError;
    const RunTimings timings = Session::timings(&waitsError);
    if (!waitsError.isEmpty()) {
        printError(QStringLiteral("cid-setup: ") + waitsError, {});
        return ExitStatus::WrongArguments;
    }
    Session session(options);
    if (const QString error = session.openLog(); !error.isEmpty()) {
        printError(QStringLiteral("cid-setup: cannot use the traffic log ") + error, {});
        return ExitStatus::WrongArguments;
    }
    if (const QString error = session.startSimulation(); !error.isEmpty()) {
        printError(QStringLiteral("cid-setup: cannot start the simulated unit"), error);
        return ExitStatus::NoSimulation;
    }
    // A log that fails during the run is only reported here; the run goes on, and
    // session.logFailed() turns it into the exit status at the end.
    QObject::connect(&session, &Session::logWriteFailed, [](const QString &reason) {
        printError(QStringLiteral("cid-setup: cannot write the traffic log: ") + shownText(reason),
                   {});
    });

    CliView view(stdout, stderr, outputClosed);
    ConfigController controller(view);
    InputLines input;
    std::optional<int> ending; // the program is ending, with this status
    controller.setExitHandler([&] {
        ending = controller.exitStatus();
        input.interrupt();
    });
    QObject::connect(&termination, &TerminationSignals::received, &controller, [&](int signal) {
        controller.ExitProgram(TerminationSignals::statusFor(signal));
    });
    controller.setTimings(timings);
    SerialLink &link = controller.MSComm1();
    session.attach(link);

    controller.Load();
    controller.selectProtocol(options.protocolIndex);
    controller.selectBaudRate(options.baudIndex);

    // The port, as the dialog's OK opens it; the stored text is never changed from here. A port
    // that is not known is never guessed: the default would be another device.
    QString text;
    // With a port given, the settings are not read at all, so a stored port that cannot be read
    // does not matter.
    if (options.portText) {
        text = *options.portText;
    } else {
        const SettingsFile::StoredPort stored = SettingsFile::forApplication().storedPort();
        if (!stored.unknownBecause.isEmpty()) {
            printError(QStringLiteral("cid-setup: cannot read the stored port (%1); name the "
                                      "port with --port")
                           .arg(stored.unknownBecause),
                       {});
            return ExitStatus::PortNotOpened;
        }
        text = stored.text;
    }
    const auto port = portNumberFromText(text);
    // Text that is no port number stops before *port is read and before the line is touched.
    // portFailure gets both the text and the link because either may be the cause.
    if (!port || !openUnitLine(link, *port)) {
        printError(texts::portDialogFailure(), terminalDetail(portFailure(text, link)));
        return ExitStatus::PortNotOpened;
    }
    // A signal that arrived during the preparation is picked up here. Reading *ending relies on
    // ExitProgram having called the exit handler by the time it returns.
    if (const int signal = TerminationSignals::pending()) {
        controller.ExitProgram(TerminationSignals::statusFor(signal)); // before the first code
        return *ending;
    }

    controller.Command1Click();
    while (!ending && controller.outcome() != RunOutcome::Success) {
        if (interactive())
            std::fprintf(stderr, "Enter: %s   q: %s\n",
                         view.retryButtonCaption().toUtf8().constData(), "exit");
        const std::optional<QString> answer = input.next();
        // An interrupted wait gives no answer either, so ending comes first; otherwise a signal
        // would pass for the end of input and return LeftOnRetry.
        if (ending)
            break;
        // The end of input counts as q: with no more lines to come, a failed run leaves instead of
        // retrying forever.
        if (!answer || answer->trimmed() == QLatin1String("q")) {
            controller.ExitProgram();
            view.finishOutput();
            return ExitStatus::LeftOnRetry;
        }
        if (!answer->trimmed().isEmpty()) {
            std::fprintf(stderr, "an empty line retries, q leaves\n");
            continue;
        }
        controller.RetryAfterReset();
    }
    // Comes before the look at ending, so lost output is reported even when a signal sets the
    // status. Of the two failures below, the log outranks the output.
    const bool outputWritten = view.finishOutput(); // says so when it was not
    if (ending)
        return *ending;
    if (session.logFailed())
        return ExitStatus::LogNotWritten;
    if (!outputWritten)
        return ExitStatus::OutputNotWritten;
    return ExitStatus::Success;
}

} // namespace cid
