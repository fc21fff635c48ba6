#include "cli/InputLines.h"

#include <QEventLoop>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QThread>

#include <memory>

#include <qt_windows.h>
#else
#include <cstdio>
#endif

namespace cid {

namespace {

// Reads what standard input has; false at its end.
bool readMore(QByteArray &pending)
{
#ifdef Q_OS_UNIX
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    pending.append(buffer, n);
    return true;
#elif defined(Q_OS_WIN)
    // A console, a pipe or a file: none can be waited on in the event loop, so a thread of
    // its own reads while the loop goes on (a simulated unit in this process is plugged in
    // again meanwhile).
    char buffer[4096];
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
    pending.append(buffer, qsizetype(count));
    return true;
#else
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return false;
    pending.append(buffer);
    return true;
#endif
}

} // namespace

std::optional<QString> InputLines::next()
{
    while (!pending_.contains('\n') && !ended_) {
#ifdef Q_OS_UNIX
        QEventLoop loop;
        QSocketNotifier readable(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            readable.setEnabled(false);
            if (!readMore(pending_))
                ended_ = true;
            loop.quit();
        });
        loop.exec();
#else
        if (!readMore(pending_))
            ended_ = true;
#endif
    }
    if (pending_.isEmpty() && ended_)
        return std::nullopt;
    qsizetype end = pending_.indexOf('\n');
    if (end < 0)
        end = pending_.size(); // a last line without an ending
    QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace cid
