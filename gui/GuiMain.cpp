#include "gui/GuiMain.h"

#include "common/OutsideText.h"
#include "common/TerminationSignals.h"
#include "config/Texts.h"
#include "session/ExitStatus.h"
#include "session/Session.h"
#include "settings/SettingsFile.h"
#include "windows/ModMain.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#ifdef CID_WARM_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <thread>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

// The exit status when there is no display to show the windows on (EX_UNAVAILABLE).
constexpr int NoDisplayStatus = 69;

void sayNoDisplay(const char *why)
{
    std::fprintf(stderr, "cid-setup: %s; run with --cli to use the terminal instead\n", why);
}

// Without a login session (root through su or sudo, a service) Qt says on every start, while
// the application connects, that XDG_RUNTIME_DIR is not set and which folder it uses instead. Qt
// makes and checks that folder itself (the user's own, mode 0700) and warns when it cannot use
// it; the notice alone gives the operator nothing to do, so it is not printed. Every other
// message is, as Qt prints it, with what it quotes from outside (a file's name, a variable)
// shown as outside text is, line by line.
void printMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    QStringList lines = qFormatLogMessage(type, context, message).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = cid::shownText(line);
    std::fprintf(stderr, "%s\n", lines.join(QLatin1Char('\n')).toUtf8().constData());
}

// Qt ends a program whose window system cannot be reached with an abort and a page of advice.
// While the application connects, the platform's own warnings are dropped and that end becomes
// one line and the status; everything else is printed as usual.
void onStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray why = display.isEmpty() ? QByteArray("cannot open the display")
                                                 : "cannot open the display \"" +
                                                       cid::shownBytes(display).toUtf8() + '"';
        sayNoDisplay(why.constData());
        std::_Exit(NoDisplayStatus);
    }
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return;
    printMessage(type, context, message);
}

} // namespace

extern "C" Q_DECL_EXPORT int cidGuiMain(int argc, char *argv[], const cid::ProgramOptions &options)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        sayNoDisplay("no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set)");
        return NoDisplayStatus;
    }
    qInstallMessageHandler(onStartMessage);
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
    qInstallMessageHandler(nullptr);
    QApplication::setQuitOnLastWindowClosed(false); // only the Exit buttons end the program

    cid::TerminationSignals termination;
    cid::Session session(options);
    // A traffic log that cannot be used is told over the dialog; the windows go on without it.
    const QString logError = session.openLog();
    if (!logError.isEmpty())
        std::fprintf(stderr, "cid-setup: cannot use the traffic log %s\n",
                     logError.toUtf8().constData());
    if (const QString error = session.startSimulation(); !error.isEmpty()) {
        std::fprintf(stderr, "cid-setup: cannot start the simulated unit: %s\n",
                     error.toUtf8().constData());
        return cid::ExitStatus::NoSimulation;
    }
    if (!session.simulatedPortPath().isEmpty())
        std::fprintf(stderr, "cid-setup: every port number opens the simulated unit at %s\n",
                     cid::shownText(session.simulatedPortPath()).toUtf8().constData());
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
