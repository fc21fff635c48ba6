/*
 * Turns asynchronous signals into a Qt signal on the event loop. The handler stores the first
 * signal's number in an atomic and writes a byte to a pipe; a notifier on the read end then runs
 * onReadable(), which drains the pipe and emits received. A handler is given no object, so pipe
 * and number are file-wide: the constructor readies both before installing handlers, and the
 * destructor restores the former handling before closing the pipe. Outside Unix nothing is caught
 * and isActive() stays false.
 */
#include "common/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>
#endif

namespace cid {

#ifdef Q_OS_UNIX

namespace {

// All that the handler touches: the pipe's write end and the first signal.
int wakeUp[2] = {-1, -1};
std::atomic<int> noted{0};

void onSignal(int signal)
{
    // The exchange succeeds only from 0: SIGINT (2) followed by SIGTERM (15) leaves 2.
    int expected = 0;
    noted.compare_exchange_strong(expected, signal);
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(wakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

struct TerminationSignals::Former {
    std::vector<std::pair<int, struct sigaction>> handling;

    void replace(int signal, void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        struct sigaction before {};
        ::sigaction(signal, &action, &before);
        handling.emplace_back(signal, before);
    }
};

QList<int> TerminationSignals::endings()
{
    QList<int> ending{SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                      SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
    ending << SIGSTKFLT;
#endif
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
        ending << realTime;
    return ending;
}

TerminationSignals::TerminationSignals(QObject *parent) : TerminationSignals(endings(), parent)
{
    // When the pipe could not be made, former_ is null.
    if (isActive()) {
        former_->replace(SIGPIPE, SIG_IGN);
        former_->replace(SIGXFSZ, SIG_IGN);
    }
}

TerminationSignals::TerminationSignals(const QList<int> &handled, QObject *parent) : QObject(parent)
{
    noted = 0;
    // Non-blocking at both ends: a full pipe must not stall the handler, nor an empty one the
    // draining loop.
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wakeUp[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    former_ = std::make_unique<Former>();
    for (const int signal : handled)
        former_->replace(signal, onSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    for (const auto &[signal, before] : former_->handling)
        ::sigaction(signal, &before, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    ::close(wakeUp[0]);
    ::close(wakeUp[1]);
    wakeUp[0] = wakeUp[1] = -1;
}

int TerminationSignals::pending()
{
    return noted;
}

void TerminationSignals::onReadable()
{
    char byte = 0;
    while (::read(wakeUp[0], &byte, 1) == 1) {
    }
    // A signal that arrives after the drain emits again, still with the first number.
    if (noted != 0)
        emit received(noted);
}

#else

struct TerminationSignals::Former {};

QList<int> TerminationSignals::endings()
{
    return {};
}
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{}
TerminationSignals::TerminationSignals(const QList<int> &, QObject *parent) : QObject(parent)
{}
TerminationSignals::~TerminationSignals() = default;
int TerminationSignals::pending()
{
    return 0;
}
void TerminationSignals::onReadable()
{}

#endif

} // namespace cid
