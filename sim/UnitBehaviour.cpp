#include "sim/UnitBehaviour.h"

namespace cid::sim {

namespace {

constexpr int BurstQuietMs = 20; // a command burst ends after this long without a byte
constexpr int ChunkPauseMs = 15;
// One-byte mode: longer than the gap after which a pending read on a serial port ends (a few
// ms), so each byte can end a read of its own.
constexpr int OneBytePauseMs = 3;
constexpr int FloodIntervalMs = 10; // about what 57600 baud carries: 58 bytes each
constexpr int FloodBytes = 58;

bool isProtocolCommand(char c)
{
    return c >= '1' && c <= '8';
}

// The unit's baud-rate letters, and the codes it reports for them (the letter's code - 48):
// its own list, which the program's baud list must match (tst_controllerruns holds them in
// step).
constexpr char FirstBaudCommand = 'D';
constexpr char LastBaudCommand = 'K';

bool isBaudCommand(char c)
{
    return c >= FirstBaudCommand && c <= LastBaudCommand;
}

} // namespace

UnitBehaviour::UnitBehaviour(const Scenario &scenario, QObject *parent)
    : QObject(parent), scenario_(scenario)
{
    for (QTimer *timer : {&burstEnd_, &replyDelay_, &chunkPause_, &unplugTimer_, &replugTimer_})
        timer->setSingleShot(true);
    burstEnd_.setInterval(BurstQuietMs);
    chunkPause_.setInterval(scenario_.oneByte ? OneBytePauseMs : ChunkPauseMs);
    chunkPause_.setTimerType(Qt::PreciseTimer);
    floodTimer_.setInterval(FloodIntervalMs);
    connect(&burstEnd_, &QTimer::timeout, this, &UnitBehaviour::endBurst);
    connect(&replyDelay_, &QTimer::timeout, this, [this] { answer(pendingCommand_); });
    connect(&chunkPause_, &QTimer::timeout, this, [this] {
        const int size = scenario_.oneByte ? 1 : 1 + int(random_.bounded(5));
        send(chunks_.left(size));
        chunks_.remove(0, size);
        if (!chunks_.isEmpty())
            chunkPause_.start();
    });
    connect(&floodTimer_, &QTimer::timeout, this, &UnitBehaviour::floodOnce);
    floodMaxTimer_.setInterval(0);
    connect(&floodMaxTimer_, &QTimer::timeout, this, &UnitBehaviour::floodAtFullSpeed);
    connect(&unplugTimer_, &QTimer::timeout, this, &UnitBehaviour::unplug);
    connect(&replugTimer_, &QTimer::timeout, this, &UnitBehaviour::plugIn);
}

UnitBehaviour::~UnitBehaviour() = default;

void UnitBehaviour::shutDown()
{
    blockSignals(true);
    unplug();
    replugTimer_.stop();
}

bool UnitBehaviour::plugIn()
{
    if (pluggedIn_)
        return true;
    if (!attachLine(&error_))
        return false;
    pluggedIn_ = true;
    opens_ = 0;
    bytesSincePlug_ = 0;
    garbled_ = false;
    emit pluggedIn();
    return true;
}

void UnitBehaviour::unplug()
{
    if (!pluggedIn_)
        return;
    for (QTimer *timer :
         {&burstEnd_, &replyDelay_, &chunkPause_, &floodTimer_, &floodMaxTimer_, &unplugTimer_})
        timer->stop();
    detachLine(); // the program's side sees the device go away
    pluggedIn_ = false;
    opens_ = 0;
    burst_ = {};
    dropPendingOutput();
    emit unplugged();
    if (scenario_.replugMs >= 0)
        replugTimer_.start(scenario_.replugMs);
}

void UnitBehaviour::programOpened()
{
    if (opens_++ == 0) {
        emit portOpened();
        if (scenario_.unplugAfterMs >= 0 && !unplugUsed_) {
            unplugUsed_ = true;
            unplugTimer_.start(scenario_.unplugAfterMs);
        }
    }
}

void UnitBehaviour::programClosed()
{
    if (opens_ > 0 && --opens_ == 0) {
        // The program let go: for the unit that is a pulled cable. What it was about to say
        // is lost, and a garbled rate is forgotten.
        garbled_ = false;
        burst_ = {};
        burstEnd_.stop();
        replyDelay_.stop();
        floodTimer_.stop();
        floodMaxTimer_.stop();
        dropPendingOutput();
        emit portClosed();
    }
}

void UnitBehaviour::takeFromProgram(const QByteArray &bytes)
{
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
        if (scenario_.atOnce || scenario_.interleaved)
            answerAtOnce(c, burst_.count);
    }
    if (scenario_.unplugAfterBytes >= 0 && !unplugUsed_ &&
        bytesSincePlug_ >= scenario_.unplugAfterBytes) {
        unplugUsed_ = true;
        unplug();
    }
}

void UnitBehaviour::endBurst()
{
    burstEnd_.stop();
    if (burst_.count == 0)
        return;
    const Burst burst = burst_;
    burst_ = {};
    bursts_ << burst;
    if (!scenario_.atOnce && !scenario_.interleaved)
        takeSetting(burst.command);              // else taken with the burst's first code
    emit burstEnded(burst.command, burst.count); // the unit holds the new setting already
    if (scenario_.atOnce || scenario_.interleaved)
        return; // taken and answered while the burst came in
    if (scenario_.flood) {
        floodTimer_.start();
        return;
    }
    if (scenario_.floodMax) {
        floodMaxTimer_.start();
        return;
    }
    pendingCommand_ = burst.command;
    replyDelay_.start(scenario_.replyDelayMs);
}

void UnitBehaviour::takeSetting(char command)
{
    if (isProtocolCommand(command)) {
        protocol_ = command - '0';
    } else {
        baudCode_ = command - 48;
        if (scenario_.garble && command != 'J')
            garbled_ = true; // the unit talks at its new rate from now on
    }
}

// The unit has the code with the first byte of a burst: it takes the setting there and then
// answers, wholly or (interleaved) one record for each code that comes.
void UnitBehaviour::answerAtOnce(char command, int count)
{
    if (count == 1)
        takeSetting(command);
    if (!scenario_.interleaved) {
        if (count == 1)
            answer(command);
        return;
    }
    const QList<QByteArray> reply = records(command);
    if (count == 1 && reply.isEmpty())
        emit answered(command, {});
    if (count <= reply.size()) {
        emit answered(command, reply[count - 1]);
        sendReply(reply[count - 1]);
    }
}

void UnitBehaviour::answer(char command)
{
    const QByteArray reply = records(command).join();
    emit answered(command, reply);
    sendReply(reply);
}

QList<QByteArray> UnitBehaviour::records(char command)
{
    const bool baud = isBaudCommand(command);
    if (baud && scenario_.protocolOnly)
        return {};
    const int value = baud ? baudCode_ : protocol_;
    QList<QByteArray> reply;
    for (int line = 1; line <= scenario_.lines; ++line) {
        const bool refusedProtocol = line == scenario_.protocolRefusedLine;
        if (baud && refusedProtocol)
            continue;
        int reported = value;
        if (line == scenario_.mismatchLine || refusedProtocol)
            reported = baud ? (value == LastBaudCommand - 48 ? FirstBaudCommand - 48 : value + 1)
                            : value % 8 + 1;
        QByteArray record = 'L' + QByteArray::number(line) + (baud ? " BR=" : " PR=") +
                            QByteArray::number(reported) + "\r\n";
        if (scenario_.noise && line < scenario_.lines)
            record += "#~*ab?";
        if (garbled_) {
            for (char &c : record)
                c = char(random_.bounded(256));
        }
        reply << record;
    }
    return reply;
}

void UnitBehaviour::sendReply(const QByteArray &reply)
{
    if (!scenario_.chunked && !scenario_.oneByte) {
        send(reply);
        return;
    }
    if (reply.isEmpty() || !pluggedIn_ || opens_ == 0)
        return;
    chunks_ += reply;
    if (chunkPause_.isActive())
        return;
    if (scenario_.oneByte) { // the first byte at once, then one at a time
        send(chunks_.left(1));
        chunks_.remove(0, 1);
        if (chunks_.isEmpty())
            return;
    }
    chunkPause_.start();
}

void UnitBehaviour::floodOnce()
{
    QByteArray junk(FloodBytes, '\0');
    for (char &c : junk)
        c = char(random_.bounded(256));
    send(junk);
}

// As fast as the line takes it: another 16 KiB whenever less than 64 KiB wait to be taken.
void UnitBehaviour::floodAtFullSpeed()
{
    constexpr qint64 Waiting = qint64{64} * 1024;
    if (untransmitted() >= Waiting)
        return;
    QByteArray junk(qsizetype{16} * 1024, '\0');
    random_.fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
    send(junk);
}

void UnitBehaviour::send(const QByteArray &bytes)
{
    if (!pluggedIn_ || opens_ == 0 || bytes.isEmpty())
        return; // nobody listens: the bytes are lost on the line
    emit bytesSent(bytes);
    transmit(bytes);
}

void UnitBehaviour::dropPendingOutput()
{
    chunks_.clear();
    chunkPause_.stop();
    discardTransmitted();
}

} // namespace cid::sim
