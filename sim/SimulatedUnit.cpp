#include "sim/SimulatedUnit.h"

#include <QSocketNotifier>

#include <array>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace cid::sim {

namespace {

constexpr int BurstQuietMs = 20; // a command burst ends after this long without a byte
constexpr int ChunkPauseMs = 15;
constexpr int FloodIntervalMs = 10; // about what 57600 baud carries: 58 bytes each
constexpr int FloodBytes = 58;

bool isProtocolCommand(char c)
{
    return c >= '1' && c <= '8';
}

bool isBaudCommand(char c)
{
    return c >= 'D' && c <= 'K';
}

} // namespace

SimulatedUnit::SimulatedUnit(const Scenario &scenario, QObject *parent)
    : QObject(parent), scenario_(scenario)
{
    for (QTimer *timer : {&burstEnd_, &replyDelay_, &chunkPause_, &unplugTimer_, &replugTimer_})
        timer->setSingleShot(true);
    burstEnd_.setInterval(BurstQuietMs);
    chunkPause_.setInterval(ChunkPauseMs);
    floodTimer_.setInterval(FloodIntervalMs);
    connect(&burstEnd_, &QTimer::timeout, this, &SimulatedUnit::endBurst);
    connect(&replyDelay_, &QTimer::timeout, this, [this] { answer(pendingCommand_); });
    connect(&chunkPause_, &QTimer::timeout, this, [this] {
        const int size = 1 + int(random_.bounded(5));
        send(chunks_.left(size));
        chunks_.remove(0, size);
        if (!chunks_.isEmpty())
            chunkPause_.start();
    });
    connect(&floodTimer_, &QTimer::timeout, this, &SimulatedUnit::floodOnce);
    connect(&unplugTimer_, &QTimer::timeout, this, &SimulatedUnit::unplug);
    connect(&replugTimer_, &QTimer::timeout, this, &SimulatedUnit::plugIn);
}

SimulatedUnit::~SimulatedUnit()
{
    blockSignals(true);
    unplug();
    replugTimer_.stop();
}

QString SimulatedUnit::devicePath() const
{
    return terminal_ ? terminal_->devicePath() : QString();
}

bool SimulatedUnit::start(const QString &linkPath)
{
    linkPath_ = linkPath;
    return plugIn();
}

bool SimulatedUnit::plugIn()
{
    if (terminal_)
        return true;
    auto terminal = std::make_unique<PseudoTerminal>();
    if (!terminal->isOpen() || (!linkPath_.isEmpty() && !terminal->linkAt(linkPath_))) {
        error_ = terminal->errorString();
        return false;
    }
    const QByteArray device = terminal->devicePath().toLocal8Bit();
    holdFd_ = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (holdFd_ < 0 || inotifyFd_ < 0 ||
        ::inotify_add_watch(inotifyFd_, device.constData(), IN_OPEN | IN_CLOSE) < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (holdFd_ >= 0)
            ::close(holdFd_);
        if (inotifyFd_ >= 0)
            ::close(inotifyFd_);
        holdFd_ = inotifyFd_ = -1;
        return false;
    }
    termios tio{};
    if (::tcgetattr(holdFd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(holdFd_, TCSANOW, &tio);
    }
    terminal_ = std::move(terminal);
    readNotifier_ = new QSocketNotifier(terminal_->masterFd(), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::onReadable);
    writeNotifier_ = new QSocketNotifier(terminal_->masterFd(), QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::onWritable);
    portNotifier_ = new QSocketNotifier(inotifyFd_, QSocketNotifier::Read, this);
    connect(portNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::onPortEvents);
    opens_ = 0;
    bytesSincePlug_ = 0;
    garbled_ = false;
    emit pluggedIn();
    return true;
}

void SimulatedUnit::unplug()
{
    if (!terminal_)
        return;
    for (QTimer *timer : {&burstEnd_, &replyDelay_, &chunkPause_, &floodTimer_, &unplugTimer_})
        timer->stop();
    delete readNotifier_;
    delete writeNotifier_;
    delete portNotifier_;
    readNotifier_ = writeNotifier_ = portNotifier_ = nullptr;
    ::close(inotifyFd_);
    ::close(holdFd_);
    inotifyFd_ = holdFd_ = -1;
    terminal_.reset(); // the program's side sees the device go away
    opens_ = 0;
    burst_ = {};
    dropPendingOutput();
    emit unplugged();
    if (scenario_.replugMs >= 0)
        replugTimer_.start(scenario_.replugMs);
}

void SimulatedUnit::onPortEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + pos);
            if (event->mask & IN_OPEN) {
                if (opens_++ == 0) {
                    emit portOpened();
                    if (scenario_.unplugAfterMs >= 0 && !unplugUsed_) {
                        unplugUsed_ = true;
                        unplugTimer_.start(scenario_.unplugAfterMs);
                    }
                }
            } else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                if (opens_ > 0 && --opens_ == 0) {
                    // The program let go: for the unit that is a pulled cable. What it was
                    // about to say is lost, and a garbled rate is forgotten.
                    garbled_ = false;
                    burst_ = {};
                    burstEnd_.stop();
                    replyDelay_.stop();
                    floodTimer_.stop();
                    dropPendingOutput();
                    emit portClosed();
                }
            }
            pos += qsizetype(sizeof(inotify_event)) + event->len;
        }
    }
}

void SimulatedUnit::onReadable()
{
    const QByteArray bytes = terminal_->readAvailable();
    if (bytes.isEmpty())
        return;
    received_ += bytes;
    bytesSincePlug_ += bytes.size();
    emit bytesReceived(bytes);
    for (const char c : bytes) {
        if (!isProtocolCommand(c) && !isBaudCommand(c))
            continue;
        if (burst_.count > 0 && burst_.command != c)
            endBurst();
        burst_.command = c;
        ++burst_.count;
        burstEnd_.start();
    }
    if (scenario_.unplugAfterBytes >= 0 && !unplugUsed_ &&
        bytesSincePlug_ >= scenario_.unplugAfterBytes) {
        unplugUsed_ = true;
        unplug();
    }
}

void SimulatedUnit::endBurst()
{
    burstEnd_.stop();
    if (burst_.count == 0)
        return;
    const Burst burst = burst_;
    burst_ = {};
    bursts_ << burst;
    emit burstEnded(burst.command, burst.count);

    if (isProtocolCommand(burst.command)) {
        protocol_ = burst.command - '0';
    } else {
        baudCode_ = burst.command - 48;
        if (scenario_.garble && burst.command != 'J')
            garbled_ = true; // the unit talks at its new rate from now on
    }
    if (scenario_.flood) {
        floodTimer_.start();
        return;
    }
    if (scenario_.floodMax) {
        flooding_ = true;
        floodAtFullSpeed();
        return;
    }
    pendingCommand_ = burst.command;
    replyDelay_.start(scenario_.replyDelayMs);
}

void SimulatedUnit::answer(char command)
{
    const bool baud = isBaudCommand(command);
    if (baud && scenario_.protocolOnly)
        return;
    const int value = baud ? baudCode_ : protocol_;
    QByteArray reply;
    for (int line = 1; line <= scenario_.lines; ++line) {
        int reported = value;
        if (line == scenario_.mismatchLine)
            reported = baud ? (value == 27 ? 20 : value + 1) : value % 8 + 1;
        reply += 'L' + QByteArray::number(line) + (baud ? " BR=" : " PR=") +
                 QByteArray::number(reported) + "\r\n";
        if (scenario_.noise && line < scenario_.lines)
            reply += "#~*ab?";
    }
    if (garbled_) {
        for (char &c : reply)
            c = char(random_.bounded(256));
    }
    if (scenario_.chunked) {
        chunks_ += reply;
        if (!chunkPause_.isActive())
            chunkPause_.start();
    } else {
        send(reply);
    }
}

void SimulatedUnit::floodOnce()
{
    QByteArray junk(FloodBytes, '\0');
    for (char &c : junk)
        c = char(random_.bounded(256));
    send(junk);
}

void SimulatedUnit::floodAtFullSpeed()
{
    if (!terminal_ || opens_ == 0 || !flooding_)
        return;
    std::array<quint32, 1024> junk{};
    for (;;) {
        random_.fillRange(junk.data(), junk.size());
        const ssize_t n = ::write(terminal_->masterFd(), junk.data(), sizeof junk);
        if (n <= 0)
            break; // full: more once the program has read some
    }
    writeNotifier_->setEnabled(true);
}

void SimulatedUnit::send(const QByteArray &bytes)
{
    if (!terminal_ || opens_ == 0 || bytes.isEmpty())
        return; // nobody listens: the bytes are lost on the line
    output_ += bytes;
    emit bytesSent(bytes);
    flushOutput();
}

void SimulatedUnit::flushOutput()
{
    while (!output_.isEmpty()) {
        const ssize_t n = ::write(terminal_->masterFd(), output_.constData(), output_.size());
        if (n > 0) {
            output_.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // full: wait until the program has read some
        }
    }
    writeNotifier_->setEnabled(!output_.isEmpty());
}

void SimulatedUnit::onWritable()
{
    if (flooding_)
        floodAtFullSpeed();
    else
        flushOutput();
}

void SimulatedUnit::dropPendingOutput()
{
    flooding_ = false;
    output_.clear();
    chunks_.clear();
    chunkPause_.stop();
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (holdFd_ >= 0)
        ::tcflush(holdFd_, TCIFLUSH);
}

std::unique_ptr<SimulatedUnit> startSimulation(const QString &scenario, const QString &folder,
                                               QString *error)
{
    const auto chosen = Scenario::parse(scenario, error);
    if (!chosen)
        return nullptr;
    auto unit = std::make_unique<SimulatedUnit>(*chosen);
    if (!unit->start(folder + QStringLiteral("/unit"))) {
        *error = unit->errorString();
        return nullptr;
    }
    return unit;
}

} // namespace cid::sim
