/*
 * Carries termination signals from the signal handler into the Qt event loop. The handler notes
 * the signal and writes a byte to a pipe; a notifier on the reading end wakes the loop, and
 * onReadable() emits received(). The pipe, the noted signal and the saved handlers are shared by
 * the whole process, so only one object may exist at a time. On other systems than Unix nothing is
 * caught.
 */
#include "session/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cid {

#ifdef Q_OS_UNIX

namespace {

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
int wakeUp[2] = {-1, -1};
std::atomic<int> noted{0};
struct sigaction before[std::size(Handled)];
struct sigaction pipeBefore;

void onSignal(int signal)
{
    int expected = 0;
    // Only the first signal is kept: SIGTERM after SIGINT leaves SIGINT noted.
    noted.compare_exchange_strong(expected, signal);
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(wakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    noted = 0;
    // Without a pipe no handler is installed, and the null notifier_ tells the destructor that
    // there is nothing to restore.
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wakeUp[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        ::sigaction(Handled[i], &action, &before[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &pipeBefore);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Handlers go back before the pipe closes, or a late signal would write to a closed or reused
    // number.
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        ::sigaction(Handled[i], &before[i], nullptr);
    ::sigaction(SIGPIPE, &pipeBefore, nullptr);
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
    // Empties the pipe, or the notifier would fire again at once; being non-blocking, the read
    // ends when nothing is left.
    while (::read(wakeUp[0], &byte, 1) == 1) {
    }
    if (noted != 0)
        emit received(noted);
}

void openMissingStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the missing one; fd 0 read-only, 1 and 2 write-only.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0)
            ::close(opened);
    }
}

#else

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{}
TerminationSignals::~TerminationSignals() = default;
int TerminationSignals::pending()
{
    return 0;
}
void TerminationSignals::onReadable()
{}
void openMissingStandardStreams()
{}

#endif

} // namespace cid
