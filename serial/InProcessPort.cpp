/*
 * Keeps one byte queue per direction, filled by writeData() and deliver() and emptied towards the
 * program by readData(). A single queued carry() serves both: it hands the far end what was
 * written, then signals readyRead() if bytes came since the last one. A broken line stops both
 * directions until the program closes it.
 */
#include "serial/InProcessPort.h"

#include <cstring>
#include <utility>

namespace cid {

namespace {

QString unpluggedText()
{
    return QStringLiteral("The unit is unplugged.");
}

} // namespace

InProcessPort::InProcessPort(QObject *parent) : QIODevice(parent)
{}

InProcessPort::~InProcessPort() = default;

bool InProcessPort::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("The port is already open."));
        return false;
    }
    if (!pluggedIn_) {
        setErrorString(unpluggedText());
        return false;
    }
    // Unbuffered leaves unread bytes in toProgram_, where discardDelivered() can still drop them.
    QIODevice::open(mode | Unbuffered);
    broken_ = false;
    fresh_ = false;
    toProgram_.clear();
    toFarEnd_.clear();
    emit programOpened();
    return true;
}

void InProcessPort::close()
{
    if (!isOpen())
        return;
    // What the program wrote is on the wire already: the far end still gets it.
    if (!toFarEnd_.isEmpty() && !broken_)
        emit programWrote(std::exchange(toFarEnd_, {}));
    QIODevice::close();
    toProgram_.clear();
    toFarEnd_.clear();
    broken_ = false;
    fresh_ = false;
    emit programClosed();
}

qint64 InProcessPort::bytesAvailable() const
{
    return toProgram_.size() + QIODevice::bytesAvailable();
}

void InProcessPort::setLineSettings(const QString &settings, int handshaking)
{
    settings_ = settings;
    handshaking_ = handshaking;
}

void InProcessPort::setPluggedIn(bool pluggedIn)
{
    pluggedIn_ = pluggedIn;
    // Plugging back in does not mend a broken line: only close() followed by open() does.
    if (pluggedIn || !isOpen() || broken_)
        return;
    broken_ = true;
    toProgram_.clear();
    toFarEnd_.clear();
    // Told through the event loop, as a system port notices a vanished device.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The program may have closed the port before this ran.
            if (broken_ && isOpen())
                emit lineLost(unpluggedText());
        },
        Qt::QueuedConnection);
}

void InProcessPort::deliver(const QByteArray &bytes)
{
    if (!isOpen() || broken_ || bytes.isEmpty())
        return;
    toProgram_ += bytes;
    fresh_ = true;
    scheduleCarry();
}

void InProcessPort::discardDelivered()
{
    toProgram_.clear();
    fresh_ = false;
}

qint64 InProcessPort::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, qint64(toProgram_.size()));
    std::memcpy(data, toProgram_.constData(), std::size_t(count));
    toProgram_.remove(0, count);
    return count;
}

qint64 InProcessPort::writeData(const char *data, qint64 size)
{
    if (broken_) {
        setErrorString(unpluggedText());
        return -1;
    }
    toFarEnd_.append(data, size);
    scheduleCarry();
    return size;
}

void InProcessPort::scheduleCarry()
{
    // Writes made before the loop runs join up: 3 bytes, then 5, reach the far end as one
    // programWrote() of 8.
    if (carrying_)
        return;
    carrying_ = true;
    QMetaObject::invokeMethod(this, &InProcessPort::carry, Qt::QueuedConnection);
}

void InProcessPort::carry()
{
    // Cleared before the signals, so that a write made by a listener schedules another pass.
    carrying_ = false;
    if (!isOpen() || broken_)
        return;
    if (!toFarEnd_.isEmpty())
        emit programWrote(std::exchange(toFarEnd_, {}));
    // Checked again because a programWrote() listener may have closed or unplugged the line; a
    // reply it delivered at once is announced in this same pass.
    if (isOpen() && !broken_ && fresh_) {
        fresh_ = false;
        emit readyRead();
    }
}

} // namespace cid
