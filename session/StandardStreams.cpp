/*
 * Keeps standard stream numbers occupied from the start and writes the program's output so that a
 * loss is remembered. write() records the first failure, and finish() reports it once at the end.
 */
#include "session/StandardStreams.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cid {

bool openMissingStandardStreams()
{
    bool outputMissing = false;
#ifdef Q_OS_UNIX
    // Ascending order matters: open() takes the lowest free number, so the gaps below have to be
    // filled first.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        outputMissing = outputMissing || fd == 1;
        // The lowest free number is the missing one; fd 0 read-only, 1 and 2 write-only.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0)
            ::close(opened);
    }
#endif
    return outputMissing;
}

StandardOutput::StandardOutput(std::FILE *stream, bool closedAtStart) : stream_(stream)
{
    if (closedAtStart) {
        failed_ = true;
        reason_ = QStringLiteral("it was closed when the program started");
    }
}

bool StandardOutput::write(const QByteArray &bytes)
{
    // Cleared so that a failure that sets no errno is not given an older call's reason.
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_) ==
                             std::size_t(bytes.size()) &&
                         std::fflush(stream_) == 0;
    // After one loss this stays false even for a piece that was written.
    if (written)
        return !failed_;
    const int why = errno;
    std::clearerr(stream_);
    if (!failed_) {
        failed_ = true;
        // EPIPE gets this far only while SIGPIPE does not end the program; TerminationSignals
        // ignores that signal.
        readerGone_ = why == EPIPE;
        reason_ = why != 0 ? QString::fromLocal8Bit(std::strerror(why))
                           : QStringLiteral("the write failed");
    }
    return false;
}

bool StandardOutput::finish()
{
    if (!failed_)
        return true;
    if (!readerGone_)
        std::fprintf(stderr, "cid-setup: cannot write standard output: %s\n",
                     reason_.toLocal8Bit().constData());
    return false;
}

} // namespace cid
