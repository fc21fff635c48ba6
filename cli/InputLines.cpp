#include "cli/InputLines.h"

#include <QEventLoop>

#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>
#else
#include <cstdio>
#endif

namespace cid {

// Reads what standard input has; false at its end.
bool InputLines::readMore()
{
    char buffer[4096];
#ifdef Q_OS_UNIX
    ssize_t n = 0;
    do {
        n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    pending_.append(buffer, n);
#else
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return false;
    pending_.append(buffer);
#endif
    return true;
}

void InputLines::skipRestOfLine()
{
    const qsizetype end = pending_.indexOf('\n');
    if (end >= 0) {
        skipped_ += end + 1;
        pending_.remove(0, end + 1);
        skipping_ = false;
    } else {
        skipped_ += pending_.size();
        pending_.clear();
    }
    if (skipped_ > MaxSkipBytes)
        ended_ = true; // no line end in sight: binary or endless input
}

std::optional<QString> InputLines::next()
{
    for (;;) {
        if (skipping_)
            skipRestOfLine();
        const bool whole =
            !skipping_ && (pending_.contains('\n') || pending_.size() > MaxLineBytes);
        if (whole || (ended_ && !skipping_ && !pending_.isEmpty()))
            break;
        if (ended_)
            return std::nullopt;
#ifdef Q_OS_UNIX
        QEventLoop loop;
        QSocketNotifier readable(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            readable.setEnabled(false);
            if (!readMore())
                ended_ = true;
            loop.quit();
        });
        waiting_ = &loop;
        loop.exec();
        waiting_ = nullptr;
#else
        if (!readMore())
            ended_ = true;
#endif
    }
    QByteArray line;
    const qsizetype end = pending_.indexOf('\n');
    if (end >= 0 && end <= MaxLineBytes) {
        line = pending_.left(end);
        pending_.remove(0, end + 1);
    } else if (pending_.size() > MaxLineBytes) {
        line = pending_.left(MaxLineBytes); // too long: the rest of it is skipped
        pending_.remove(0, MaxLineBytes);
        skipping_ = true;
        skipped_ = 0;
    } else {
        line = std::exchange(pending_, {}); // the last line, without an ending
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

void InputLines::interrupt()
{
    ended_ = true;
    pending_.clear();
    if (waiting_)
        waiting_->quit();
}

} // namespace cid
