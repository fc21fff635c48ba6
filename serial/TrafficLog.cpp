/*
 * Writes a serial link's traffic and events as time-stamped text lines, appended to a regular file
 * or sent to standard error. The link's signals, once attached, drive everything. Writes are not
 * logged at once: they gather into a step, which goes out when the event loop runs next, or
 * earlier if received bytes or an event line must follow it, so the log keeps the order of events.
 * Every line ends in one unbuffered write, whose first failure is signalled.
 */
#include "serial/TrafficLog.h"

#include "common/ByteText.h"
#include "serial/SerialLink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalBlocker>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cid {

namespace {

// A text from outside as it may stand in the log: printable ASCII, everything else ".".
QString shown(const QString &text)
{
    return printableText(text.toUtf8());
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

#ifdef Q_OS_UNIX
// Reads errno, so it must be called before anything else can overwrite the failed call's value.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens the path for appending only when it is, or will be, a regular file. A FIFO or a device
// is refused from what stat says, before any open: opening a serial device alone can change its
// lines. Opening without blocking, and checking the opened file again, closes the gap between
// the two.
int openRegularFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return -1;
    }
    // Without blocking, opening a FIFO that has no reader fails with ENXIO instead of waiting for
    // one, hence that case below. O_NOCTTY keeps a terminal from becoming the program's
    // controlling one.
    const int fd = ::open(name.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno == ENXIO ? QStringLiteral("not a regular file") : systemError();
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
#endif

} // namespace

// Returns null on failure with the reason in *error, which must point to a string; on success
// *error is left as it was.
std::unique_ptr<TrafficLog> TrafficLog::open(const QString &path, QString *error)
{
    std::unique_ptr<TrafficLog> log(new TrafficLog);
    if (path == QLatin1String("-")) {
        log->toStandardError_ = true;
        if (!log->file_.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *error = log->file_.errorString();
            return nullptr;
        }
        return log;
    }
#ifdef Q_OS_UNIX
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return nullptr;
    // Once this succeeds, file_ owns the descriptor and closes it.
    if (!log->file_.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                         QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = log->file_.errorString();
        return nullptr;
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return nullptr;
    }
    log->file_.setFileName(path);
    if (!log->file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = log->file_.errorString();
        return nullptr;
    }
#endif
    return log;
}

TrafficLog::~TrafficLog()
{
    {
        const QSignalBlocker quiet(this); // nobody is left to tell of a failure at the end
        writeSentStep();
    }
    // Comes after the last step is written, so a line dropped there is counted too.
    if (droppedLines_ > 0 && toStandardError_)
        std::fprintf(stderr, "cid-setup: %lld log lines dropped: standard error was not ready\n",
                     droppedLines_);
}

void TrafficLog::attach(SerialLink &link)
{
    connect(&link, &SerialLink::sent, this, &TrafficLog::sent);
    connect(&link, &SerialLink::received, this, &TrafficLog::received);
    connect(&link, &SerialLink::portOpened, this,
            [this, &link](const QString &device) { opened(link, device); });
    connect(&link, &SerialLink::portClosed, this, &TrafficLog::closed);
    connect(&link, &SerialLink::openFailed, this,
            [this](const SerialError &e) { error("open failed", e); });
    // The link signals portClosed before linkLost, so a lost line is logged as "close" first and
    // its reason after.
    connect(&link, &SerialLink::linkLost, this,
            [this](const SerialError &e) { error("link lost", e); });
}

void TrafficLog::opened(const SerialLink &link, const QString &device)
{
    // Each opening gets a fresh budget of logged received bytes.
    receivedSinceOpen_ = unloggedBytes_ = unloggedChunks_ = 0;
    note(QStringLiteral("open %1 port %2 %3 threshold %4")
             .arg(shown(device))
             .arg(link.CommPort())
             .arg(shown(link.Settings()))
             .arg(link.RThreshold()));
}

void TrafficLog::closed()
{
    if (unloggedChunks_ > 0)
        note(QStringLiteral("rx %1 more bytes in %2 chunks not logged")
                 .arg(unloggedBytes_)
                 .arg(unloggedChunks_));
    unloggedBytes_ = unloggedChunks_ = 0;
    note(QStringLiteral("close"));
}

void TrafficLog::sent(const QByteArray &data)
{
    // One queued call ends the step however many writes it gathers. If received bytes flush the
    // step early, the call still pending also serves the writes that follow.
    if (!stepEndPosted_) {
        stepEndPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before writing: a writeFailed handler that sends again then gets a call
                // posted for its own step.
                stepEndPosted_ = false;
                writeSentStep();
            },
            Qt::QueuedConnection);
    }
    // The step carries the time of its first write.
    if (!step_) {
        step_ = SentStep{timeStamp(), data, 1, std::nullopt};
    } else if (!step_->mixed && data == step_->write) {
        ++step_->repeats;
    } else {
        // The first differing write turns the count into plain bytes: "A", "A", "B" becomes "AA",
        // then "AAB". From then on even equal writes are just appended.
        if (!step_->mixed)
            step_->mixed = step_->write.repeated(step_->repeats);
        *step_->mixed += data;
    }
}

void TrafficLog::writeSentStep()
{
    if (!step_)
        return;
    // Emptied before writing, so that anything sent while the lines go out starts a new step.
    const SentStep step = *std::exchange(step_, std::nullopt);
    // Only identical writes that each fit on one line are shortened to a count; mixed, single or
    // longer ones are written out in full.
    if (step.mixed)
        bytes(step.stamp, "tx", *step.mixed);
    else if (step.repeats == 1 || step.write.size() > BytesPerLine)
        bytes(step.stamp, "tx", step.write.repeated(step.repeats));
    else
        line(step.stamp, QStringLiteral("tx %1 x %2 |%3|")
                             .arg(step.repeats)
                             .arg(hexText(step.write), printableText(step.write)));
}

void TrafficLog::received(const QByteArray &data)
{
    writeSentStep();
    // Checked before the chunk is added, so the chunk that crosses the budget is still logged
    // whole. With a budget of 100 and 90 logged, a chunk of 30 brings it to 120 and raises the
    // note below, once per opening; later chunks are only counted, for closed() to report.
    if (receivedSinceOpen_ >= ReceivedBudget) {
        unloggedBytes_ += data.size();
        ++unloggedChunks_;
        return;
    }
    receivedSinceOpen_ += data.size();
    bytes(timeStamp(), "rx", data);
    if (receivedSinceOpen_ >= ReceivedBudget)
        note(QStringLiteral("rx %1 bytes logged since the port opened: more are only counted")
                 .arg(receivedSinceOpen_));
}

void TrafficLog::bytes(const QString &stamp, const char *direction, const QByteArray &data)
{
    // Lines of one block share its stamp. If a line held 16 bytes, 40 would give 16, 16 and 8;
    // empty data gives no line.
    for (qsizetype at = 0; at < data.size(); at += BytesPerLine) {
        const QByteArrayView part =
            QByteArrayView(data).sliced(at, qMin(BytesPerLine, data.size() - at));
        // The two texts go into one arg() call, so a "%4" among the data is not taken for a place
        // marker.
        line(stamp, QStringLiteral("%1 %2 %3 |%4|")
                        .arg(QLatin1String(direction))
                        .arg(part.size())
                        .arg(hexText(part), printableText(part)));
    }
}

void TrafficLog::error(const char *what, const SerialError &e)
{
    // Line breaks are replaced before shown() would turn them into dots, which keeps the error on
    // one readable line.
    note(QStringLiteral("%1: %2").arg(
        QLatin1String(what), shown(e.detail().replace(QLatin1Char('\n'), QStringLiteral(" | ")))));
}

// A line of our own: the step of writes under way comes first.
void TrafficLog::note(const QString &text)
{
    writeSentStep();
    line(timeStamp(), text);
}

void TrafficLog::line(const QString &stamp, const QString &text)
{
    write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
}

void TrafficLog::write(const QByteArray &line)
{
#ifdef Q_OS_UNIX
    if (toStandardError_) {
        // A line of this length fits whole once the pipe or terminal says it takes more.
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        // A zero timeout never waits: a stalled reader of standard error costs log lines, not the
        // program's time.
        if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT)) {
            ++droppedLines_;
            return;
        }
    }
#endif
    qint64 written = file_.write(line);
    // A write cut short (the disk filled up on its way) tells no reason; the rest, written
    // again, fails with the system's.
    while (written > 0 && written < line.size()) {
        // If 50 of 80 bytes went out, the other 30 are tried here. No progress sets -1, which ends
        // the loop and counts as a failure.
        const qint64 more = file_.write(line.constData() + written, line.size() - written);
        written = more > 0 ? written + more : -1;
    }
    if (written == line.size())
        return;
    // Signalled once per log; later lines are still tried.
    if (!failed_) {
        failed_ = true;
        emit writeFailed(file_.errorString());
    }
}

} // namespace cid
