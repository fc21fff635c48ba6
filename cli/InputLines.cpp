#include "cli/InputLines.h"

#include <QEventLoop>

#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>
#else
#include <QThread>

#include <memory>

#include <qt_windows.h>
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
    // A console, a pipe or a file: none can be waited on in the event loop, so a thread of
    // its own reads while the loop goes on (a simulated unit in this process is plugged in
    // again meanwhile).
    DWORD count = 0;
    bool read = false;
    QEventLoop loop;
    const std::unique_ptr<QThread> reader(QThread::create([&] {
        read = ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
               count > 0;
    }));
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    reader->start();
    loop.exec();
    reader->wait();
    if (!read)
        return false;
    pending_.append(buffer, qsizetype(count));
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
