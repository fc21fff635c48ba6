#include "serial/SerialLink.h"

#include "serial/InProcessPort.h"
#include "serial/PortResolver.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include "serial/LineRestoredAtExit.h"

#include <poll.h>
#include <unistd.h>
#endif

namespace cid {

namespace {

// The value a settings field names, from a table of the names it may take.
template <typename Value, std::size_t Size>
bool lookUp(const std::pair<const char *, Value> (&table)[Size], const QString &name, Value &value)
{
    for (const auto &[key, candidate] : table) {
        if (name == QLatin1String(key)) {
            value = candidate;
            return true;
        }
    }
    return false;
}

// "baud,parity,data bits,stop bits", as in "57600,N,8,1".
bool parseSettings(const QString &text, qint32 &baud, QSerialPort::Parity &parity,
                   QSerialPort::DataBits &dataBits, QSerialPort::StopBits &stopBits)
{
    static constexpr std::pair<const char *, QSerialPort::Parity> Parities[] = {
        {"N", QSerialPort::NoParity},
        {"E", QSerialPort::EvenParity},
        {"O", QSerialPort::OddParity},
        {"M", QSerialPort::MarkParity},
        {"S", QSerialPort::SpaceParity}};
    static constexpr std::pair<const char *, QSerialPort::StopBits> Stops[] = {
        {"1", QSerialPort::OneStop},
        {"1.5", QSerialPort::OneAndHalfStop},
        {"2", QSerialPort::TwoStop}};
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    if (!lookUp(Parities, parts[1].trimmed().toUpper(), parity))
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    dataBits = static_cast<QSerialPort::DataBits>(bits);
    return lookUp(Stops, parts[3].trimmed(), stopBits);
}

QSerialPort::FlowControl flowControlFor(int handshaking)
{
    switch (handshaking) {
    case 1:
        return QSerialPort::SoftwareControl;
    case 2:
    case 3:
        return QSerialPort::HardwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

// The device may be opened for reading and writing as far as its permissions go: a refusal
// then means that another program holds it (its lock, or the device kept for itself).
bool permitted(const QString &device)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(device);
    return true;
#endif
}

// Why a port would not open, for the error the port reported, and the group that may open it.
SerialError errorFor(QSerialPort::SerialPortError error, const QString &device)
{
    SerialError why;
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        why.cause = SerialError::Cause::DeviceNotFound;
        break;
    case QSerialPort::PermissionError: {
        if (permitted(device)) {
            why.cause = SerialError::Cause::Busy;
            break;
        }
        // No user is meant to join root or tty: the error names the usual group then.
        const QString group = QFileInfo(device).group();
        why.cause = SerialError::Cause::Permission;
        if (group != QLatin1String("root") && group != QLatin1String("tty"))
            why.group = group;
        break;
    }
    case QSerialPort::OpenError:
        why.cause = SerialError::Cause::Busy;
        break;
    default:
        break;
    }
    return why;
}

} // namespace

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    port_.setReadBufferSize(0);
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
#ifdef Q_OS_UNIX
    connect(&port_, &QIODevice::aboutToClose, this, [this] { restoredAtExit_.reset(); });
#endif
}

SerialLink::~SerialLink()
{
    port_.disconnect(this);
    if (port_.isOpen())
        port_.close();
    setInProcessPort(nullptr);
}

void SerialLink::setInProcessPort(InProcessPort *port)
{
    if (inProcess_) {
        inProcess_->disconnect(this);
        inProcess_->close();
    }
    inProcess_ = port;
    if (port) {
        connect(port, &QIODevice::readyRead, this, &SerialLink::onReadyRead);
        connect(port, &InProcessPort::lineLost, this, &SerialLink::loseLink);
    }
}

QIODevice &SerialLink::line()
{
    return inProcess_ ? static_cast<QIODevice &>(*inProcess_) : port_;
}

const QIODevice &SerialLink::line() const
{
    return inProcess_ ? static_cast<const QIODevice &>(*inProcess_) : port_;
}

QString SerialLink::devicePath() const
{
    return deviceFor(needsPresentPorts() ? source_() : QList<PresentPort>());
}

bool SerialLink::isBound() const
{
    return opened_ && opened_->port == commPort_;
}

bool SerialLink::needsPresentPorts() const
{
    return portPattern_.isEmpty() || isBound();
}

QString SerialLink::deviceFor(const QList<PresentPort> &present) const
{
    if (isBound())
        return reopenedDevicePath(opened_->device, present);
    return portDevicePath(commPort_, portPattern_, present);
}

QList<NumberedPort> SerialLink::presentPorts() const
{
    return numberedPorts(source_());
}

QList<NumberedPort> SerialLink::numberedPorts(const QList<PresentPort> &present) const
{
    QList<NumberedPort> numbered = numberPorts(present, portPattern_);
    if (opened_)
        keepSessionNumber(numbered, opened_->port, opened_->device, present);
    return numbered;
}

void SerialLink::locate(SerialError &why, const Seen &seen) const
{
    const bool named = why.cause != SerialError::Cause::NotAPortNumber;
    const bool ruleNeedsPorts = named && needsPresentPorts();
    const bool needed = ruleNeedsPorts || why.listsPresentPorts();
    const QList<PresentPort> present = seen ? *seen : needed ? source_() : QList<PresentPort>();
    if (named) {
        // A device that is missing now keeps the node it was at.
        const QString device = deviceFor(ruleNeedsPorts ? present : QList<PresentPort>());
        if (!device.isEmpty() || why.device.isEmpty())
            why.device = device;
        // The rule found none of its devices: the operator is told every one it looked for.
        if (why.cause == SerialError::Cause::DeviceNotFound && portPattern_.isEmpty() &&
            !isBound()) {
            const QStringList looked = ruleDevicePaths(commPort_);
            const bool nonePresent =
                std::none_of(present.begin(), present.end(), [&looked](const PresentPort &port) {
                    return looked.contains(port.device);
                });
            if (nonePresent)
                why.lookedFor = looked;
        }
    }
    if (why.listsPresentPorts())
        why.present = numberedPorts(present);
}

bool SerialLink::fail(const QString &reason, SerialError why, const Seen &seen)
{
    why.reason = reason;
    locate(why, seen);
    lastError_ = why;
    return false;
}

bool SerialLink::setCommPort(int port)
{
    if (line().isOpen())
        return fail(QStringLiteral("The port number cannot change while the port is open."));
    if (port < 1 || port > 255)
        return fail(
            QStringLiteral("Port %1 does not exist: port numbers run from 1 to 255.").arg(port),
            notAPortNumberError(QString::number(port)));
    commPort_ = port;
    return true;
}

bool SerialLink::setSettings(const QString &settings)
{
    qint32 baud = 0;
    QSerialPort::Parity parity{};
    QSerialPort::DataBits dataBits{};
    QSerialPort::StopBits stopBits{};
    if (!parseSettings(settings, baud, parity, dataBits, stopBits))
        return fail(QStringLiteral("Invalid line settings \"%1\".").arg(settings));
    settings_ = settings;
    baudRate_ = baud;
    parity_ = parity;
    dataBits_ = dataBits;
    stopBits_ = stopBits;
    if (port_.isOpen()) {
        port_.setBaudRate(baudRate_);
        port_.setParity(parity_);
        port_.setDataBits(dataBits_);
        port_.setStopBits(stopBits_);
    }
    return true;
}

bool SerialLink::setRThreshold(int threshold)
{
    if (threshold < 0 || threshold > 32767)
        return fail(QStringLiteral("Invalid receive threshold %1.").arg(threshold));
    rThreshold_ = threshold;
    return true;
}

bool SerialLink::setHandshaking(int handshaking)
{
    if (handshaking < 0 || handshaking > 3)
        return fail(QStringLiteral("Invalid handshaking %1.").arg(handshaking));
    handshaking_ = handshaking;
    if (port_.isOpen())
        port_.setFlowControl(flowControlFor(handshaking_));
    return true;
}

bool SerialLink::PortOpen() const
{
    return line().isOpen();
}

bool SerialLink::setPortOpen(bool open)
{
    if (!open) {
        if (line().isOpen()) {
            line().close();
            emit portClosed();
        }
        return true;
    }
    if (line().isOpen())
        return fail(QStringLiteral("The port is already open."));
    // One look at the ports present serves the whole opening: the device, what it is, and the
    // error should it fail.
    Seen seen;
    if (needsPresentPorts())
        seen = source_();
    const QList<PresentPort> present = seen.value_or(QList<PresentPort>());
    const QString device = deviceFor(present);
    if (device.isEmpty() && isBound()) {
        // The device this number opened is not plugged in: nothing else is opened instead.
        fail(QStringLiteral("The device this port number opened is not present."),
             missingError(opened_->device), seen);
        emit openFailed(lastError_);
        return false;
    }
    if (device.isEmpty())
        return fail(QStringLiteral("Port %1 names no device.").arg(commPort_), {}, seen);
    if (inProcess_) {
        inProcess_->setLineSettings(settings_, handshaking_);
        commEvent_ = 0;
        if (!inProcess_->open(QIODevice::ReadWrite)) {
            fail(inProcess_->errorString(), {}, seen);
            emit openFailed(lastError_);
            return false;
        }
        emit portOpened(device);
        return true;
    }
#ifdef Q_OS_UNIX
    // The device itself, whatever link names it: its lock is then the one every program
    // takes, and root, whom the device's exclusive mode does not stop, is stopped by it.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    if (resolved.isEmpty()) {
        SerialError missing;
        missing.cause = SerialError::Cause::DeviceNotFound;
        fail(QStringLiteral("No such device."), missing, seen);
        emit openFailed(lastError_);
        return false;
    }
    port_.setPortName(resolved);
#else
    const QString resolved = device;
    port_.setPortName(device);
#endif
    port_.setBaudRate(baudRate_);
    port_.setParity(parity_);
    port_.setDataBits(dataBits_);
    port_.setStopBits(stopBits_);
    port_.setFlowControl(flowControlFor(handshaking_));
    commEvent_ = 0;
    emptyReads_ = 0;
#ifdef Q_OS_UNIX
    auto restoredAtExit = std::make_unique<LineRestoredAtExit>(resolved);
#endif
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        const QString reason = port_.errorString();
        port_.clearError();
        fail(reason, errorFor(error, resolved), seen);
        emit openFailed(lastError_);
        return false;
    }
#ifdef Q_OS_UNIX
    restoredAtExit->arm(int(port_.handle()));
    restoredAtExit_ = std::move(restoredAtExit);
#endif
    ++openings_;
    bind(device, resolved, present);
    emit portOpened(device);
    return true;
}

bool SerialLink::Output(const QString &text)
{
    if (!line().isOpen())
        return fail(QStringLiteral("The port is not open."));
    const QByteArray bytes = text.toLatin1();
    if (line().write(bytes) != bytes.size())
        return fail(line().errorString());
    emit sent(bytes);
    return true;
}

QString SerialLink::Input()
{
    if (!line().isOpen())
        return {};
    const QByteArray bytes = line().readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
    return QString::fromLatin1(bytes);
}

QString SerialLink::takeWaiting()
{
    // Only what the event loop has delivered. The program calls this when a wait ends, and
    // the wait runs the event loop for its whole time, so every byte that arrived in it has
    // been read into the port's buffer already; a byte the system still holds came at the
    // wait's end, no different from one a moment later (the next wait takes it, or closing
    // the port drops it). No synchronous wait here, then: it could only pull such a byte
    // forward, and on Windows it is the call with which Qt Serial Port 6.4.2's overlapped
    // I/O notifier takes a result it no longer holds and crashes (QTBUG-108450).
    if (!line().isOpen())
        return {};
    return Input();
}

qint64 SerialLink::InBufferCount() const
{
    return line().isOpen() ? line().bytesAvailable() : 0;
}

void SerialLink::bind(const QString &device, const QString &resolved,
                      const QList<PresentPort> &present)
{
    if (isBound()) {
        opened_->device.device = device; // the same device, maybe at another node
        return;
    }
    if (portPattern_.isEmpty()) {
        opened_ = Opened{commPort_, openedDeviceOf(device, present, TtyClassFolder)};
        return;
    }
    // A pattern names its device itself, unless it leads to a USB device: then, as under the
    // rule, the number opens that device only. The ports present are looked up only for a
    // device that may be one (its name, and whether another shares its serial number); never
    // for a pseudo-terminal, such as the simulated unit's, or a UART.
    if (usbCheck_ && !usbCheck_(resolved))
        return;
    const QList<PresentPort> now = source_();
    OpenedDevice opened = openedDeviceOf(resolved, now, TtyClassFolder);
    if (opened.identity.kind == DeviceIdentity::Kind::Usb)
        opened_ = Opened{commPort_, opened};
}

SerialError SerialLink::missingError(const OpenedDevice &opened) const
{
    SerialError missing;
    missing.cause = opened.identity.kind == DeviceIdentity::Kind::Unknown
                        ? SerialError::Cause::DeviceUnknown
                        : SerialError::Cause::DeviceMissing;
    missing.device = opened.device;
    missing.awaited.name = opened.name;
    missing.awaited.serialNumber = opened.bySocket ? QString() : opened.identity.serialNumber;
    missing.awaited.socket = opened.bySocket ? opened.identity.socket : QString();
    return missing;
}

void SerialLink::onReadyRead()
{
    emptyReads_ = 0;
    if (rThreshold_ > 0 && line().bytesAvailable() >= rThreshold_) {
        commEvent_ = ComEvReceive;
        emit OnComm();
    }
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !port_.isOpen())
        return;
#ifdef Q_OS_WIN
    // A read that Windows ends with an error the port does not sort (a broken pipe, a device
    // that is gone: "unknown", even "access denied") means the same as a resource error.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError && error != QSerialPort::PermissionError &&
        error != QSerialPort::UnknownError)
        return;
    // Qt's Windows port reports the error from inside its own read completion, which closing
    // the port there would pull the ground from under. Closed from the event loop instead,
    // unless the program has closed (and maybe reopened) it by then.
    QMetaObject::invokeMethod(
        this,
        [this, opening = openings_, reason = port_.errorString()] {
            if (port_.isOpen() && openings_ == opening)
                loseLink(reason);
        },
        Qt::QueuedConnection);
#else
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    if (++emptyReads_ <= MostEmptyReads && lineStillThere()) {
        // A read that found nothing on a line that is still there: the bytes announced had
        // gone by the time they were read (another reader of the terminal took them, or its
        // buffer was flushed). Qt takes that for an error, with whatever errno was left over
        // ("Resource temporarily unavailable", even "No such file or directory"); the unit has
        // not gone anywhere. Qt stops reading at some of these errors: it starts again.
        port_.clearError();
        port_.setReadBufferSize(port_.readBufferSize());
        return;
    }
    loseLink(port_.errorString());
#endif
}

#ifdef Q_OS_UNIX
bool SerialLink::lineStillThere() const
{
    // A vanished device hangs up its terminal: poll says so at once, as it does for a
    // descriptor that is no longer valid.
    pollfd watched{int(port_.handle()), 0, 0};
    return ::poll(&watched, 1, 0) == 0;
}
#endif

void SerialLink::loseLink(const QString &reason)
{
    // The device is gone or no longer answers: close it now, so that its notifiers stop
    // firing, and tell the owner once.
    SerialError lost;
    lost.cause = SerialError::Cause::LinkLost;
    lost.reason = reason;
    if (isBound())
        lost.device = opened_->device.device;
    locate(lost); // the ports present: is it back, under another node?
    line().close();
    port_.clearError();
    lastError_ = lost;
    emit portClosed();
    commEvent_ = ComEvLinkLost;
    emit OnComm();
    emit linkLost(lost);
}

} // namespace cid
