#include "cli/CliMain.h"
#include "cli/PortList.h"
#ifndef CID_CONSOLE_TWIN
#include "gui/GuiMain.h"
#endif
#ifdef CID_GUI_MODULE
#include "app/WindowModule.h"
#endif
#include "session/ExitStatus.h"
#include "session/ProgramOptions.h"
#include "session/StandardStreams.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include "app/WindowsConsole.h"
#endif

namespace {

// The windows: from the module beside the program in the build tree, or in the private library
// folder once installed; linked in where there is no module.
int runGui(int argc, char *argv[], const cid::ProgramOptions &options)
{
#if defined(CID_CONSOLE_TWIN)
    // The console twin needs Qt Core only: the windowed program shows the windows.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(options);
    return cid::runWindowedTwin();
#elif defined(CID_GUI_MODULE)
    QString error;
    if (const auto guiMain =
            reinterpret_cast<decltype(&cidGuiMain)>(cid::windowModuleEntry("cidGuiMain", &error)))
        return guiMain(argc, argv, options);
    std::fprintf(stderr, "cid-setup: cannot load the windows: %s\n", error.toUtf8().constData());
    return 1;
#else
    return cidGuiMain(argc, argv, options);
#endif
}

// The program's own output, for --help, --version and --list-ports: 0 when it was written
// whole, else the status that says it was not.
int printed(const QByteArray &text, bool outputClosed)
{
    cid::StandardOutput out(stdout, outputClosed);
    out.write(text);
    return out.finish() ? cid::ExitStatus::Success : cid::ExitStatus::OutputNotWritten;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool outputClosed = cid::openMissingStandardStreams(); // before anything opens a file
#ifdef Q_OS_UNIX
    // A reader that went away fails the write that meets it (EPIPE), which says so in the exit
    // status, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef Q_OS_WIN
    cid::keepWorkingFolderOutOfLibrarySearch();
    cid::prepareWindowsStreams();
#endif
    QCoreApplication::setApplicationName(QStringLiteral("cid-setup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CID_VERSION));
    QStringList arguments;
#ifdef Q_OS_WIN
    arguments = cid::windowsArguments();
#else
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
#endif

    const cid::ProgramOptions options = cid::ProgramOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", options.errorLine().toLocal8Bit().constData());
        return cid::ExitStatus::WrongArguments;
    }
    if (options.help)
        return printed(cid::ProgramOptions::usage().toUtf8(), outputClosed);
    if (options.version)
        return printed(QByteArray("cid-setup " CID_VERSION "\n"), outputClosed);
    if (options.listPorts) {
        const QList<cid::PresentPort> present = cid::systemPorts();
        const QString text = options.json ? cid::portListJson(present, options.portPattern)
                                          : cid::portListText(present, options.portPattern);
        return printed(text.toUtf8(), outputClosed);
    }
    if (options.cli)
        return cid::runCli(argc, argv, options, outputClosed);
    return runGui(argc, argv, options);
}
