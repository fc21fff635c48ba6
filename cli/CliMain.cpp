#include "cli/CliMain.h"

#include "cli/CliView.h"
#include "cli/InputLines.h"
#include "config/core/ConfigController.h"
#include "config/core/PortText.h"
#include "config/core/Texts.h"
#include "options/ProgramOptions.h"
#include "serial/UnitLine.h"
#include "session/Session.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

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

int runCli(int argc, char *argv[], const ProgramOptions &options)
{
    QCoreApplication app(argc, argv);
    Session session(options);
    QString error;
    if (!session.start(&error)) {
        printError(QStringLiteral("cid-setup: cannot start the simulated unit"), error);
        return 1;
    }

    CliView view(stdout, stderr);
    ConfigController controller(view);
    view.setController(&controller);
    controller.setExitHandler([] {});
    controller.setTimings(Session::timings());
    SerialLink &link = controller.MSComm1();
    const QString logError = session.attach(link);
    if (!logError.isEmpty())
        printError(QStringLiteral("cid-setup: cannot write the log ") + options.logPath, logError);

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
        printError(texts::portDialogFailure(), link.lastError().detail());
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
