#include "common/FatalSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <array>
#include <atomic>
#include <csignal>
#endif

namespace cid {

#ifdef Q_OS_UNIX

namespace {

constexpr int Faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// Written before the handlers can run, read only by them.
std::atomic<void (*)()> faultUndo{nullptr};
std::array<struct sigaction, std::size(Faults)> former{};
std::atomic_flag undone = ATOMIC_FLAG_INIT;

void onFault(int signal, siginfo_t *info, void *context)
{
    if (!undone.test_and_set()) {
        if (void (*run)() = faultUndo.load())
            run();
    }
    for (std::size_t i = 0; i < std::size(Faults); ++i) {
        if (Faults[i] != signal)
            continue;
        const struct sigaction &before = former[i];
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
            before.sa_sigaction(signal, info, context);
            return;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
    }
    // The default action: a fault raised by the processor comes again when the handler
    // returns, an abort or a kill is raised anew.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installOnce()
{
    static const bool installed = [] {
        for (std::size_t i = 0; i < std::size(Faults); ++i) {
            struct sigaction action {};
            action.sa_sigaction = onFault;
            action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            ::sigaction(Faults[i], &action, &former[i]);
        }
        return true;
    }();
    (void)installed;
}

} // namespace

void undoAtFatalSignal(void (*run)())
{
    faultUndo = run;
    installOnce();
}

#else

void undoAtFatalSignal(void (*)())
{}

#endif

} // namespace cid
