#include "serial/SerialLink.h"

#include "serial/InProcessPort.h"
#include "serial/PortResolver.h"

#include <QFileInfo>
#include <QStringList>

namespace cid {

namespace {

bool parseSettings(const QString &text, qint32 &baud, QSerialPort::Parity &parity,
                   QSerialPort::DataBits &dataBits, QSerialPort::StopBits &stopBits)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    const QString p = parts[1].trimmed().toUpper();
    if (p == QLatin1String("N"))
        parity = QSerialPort::NoParity;
    else if (p == QLatin1String("E"))
        parity = QSerialPort::EvenParity;
    else if (p == QLatin1String("O"))
        parity = QSerialPort::OddParity;
    else if (p == QLatin1String("M"))
        parity = QSerialPort::MarkParity;
    else if (p == QLatin1String("S"))
        parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString s = parts[3].trimmed();
    if (s == QLatin1String("1"))
        stopBits = QSerialPort::OneStop;
    else if (s == QLatin1String("1.5"))
        stopBits = QSerialPort::OneAndHalfStop;
    else if (s == QLatin1String("2"))
        stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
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

// What usually mends a failed open, for the error the port reported.
QString fixFor(QSerialPort::SerialPortError error, const QString &reason, const QString &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Check that the unit is plugged in and that the port number is "
                              "right (see --port-pattern).");
    case QSerialPort::PermissionError: {
        if (reason.contains(QLatin1String("lock"), Qt::CaseInsensitive))
            return QStringLiteral("Another program holds the port: close it and try again.");
        QString group = QFileInfo(device).group();
        if (group.isEmpty() || group == QLatin1String("root") || group == QLatin1String("tty"))
            group = QStringLiteral("dialout"); // where Debian puts serial adapters
        return QStringLiteral("This user may not open the device: add the user to the group "
                              "that owns it (sudo usermod -aG %1 $USER) and log in again, or "
                              "close the program that holds the port.")
            .arg(group);
    }
    case QSerialPort::OpenError:
        return QStringLiteral("The port is already open.");
    default:
        return {};
    }
}

} // namespace

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    port_.setReadBufferSize(0);
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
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
    return portDevicePath(commPort_, portPattern_);
}

bool SerialLink::fail(const QString &reason, const QString &fix)
{
    lastError_ = SerialError{devicePath(), reason, fix};
    return false;
}

bool SerialLink::setCommPort(int port)
{
    if (line().isOpen())
        return fail(QStringLiteral("The port number cannot change while the port is open."));
    if (port < 1 || port > 255)
        return fail(
            QStringLiteral("Port %1 does not exist: port numbers run from 1 to 255.").arg(port));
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
    const QString device = devicePath();
    if (device.isEmpty())
        return fail(QStringLiteral("Port %1 names no device.").arg(commPort_));
    if (inProcess_) {
        inProcess_->setLineSettings(settings_, handshaking_);
        commEvent_ = 0;
        if (!inProcess_->open(QIODevice::ReadWrite)) {
            fail(inProcess_->errorString());
            emit openFailed(lastError_);
            return false;
        }
        emit portOpened(device);
        return true;
    }
    port_.setPortName(device);
    port_.setBaudRate(baudRate_);
    port_.setParity(parity_);
    port_.setDataBits(dataBits_);
    port_.setStopBits(stopBits_);
    port_.setFlowControl(flowControlFor(handshaking_));
    commEvent_ = 0;
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        const QString reason = port_.errorString();
        port_.clearError();
        fail(reason, fixFor(error, reason, device));
        emit openFailed(lastError_);
        return false;
    }
    ++openings_;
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

QString SerialLink::TakeWaiting()
{
    if (!line().isOpen())
        return {};
    // Pull in what the system already holds; may announce it through OnComm first, whose
    // handler then takes its part in arrival order. An in-process line holds nothing back.
    if (!inProcess_) {
        port_.waitForReadyRead(0);
        port_.clearError(); // a wait that found nothing is no fault
    }
    return Input();
}

qint64 SerialLink::InBufferCount() const
{
    return line().isOpen() ? line().bytesAvailable() : 0;
}

void SerialLink::onReadyRead()
{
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
    loseLink(port_.errorString());
#endif
}

void SerialLink::loseLink(const QString &reason)
{
    // The device is gone or no longer answers: close it now, so that its notifiers stop
    // firing, and tell the owner once.
    const SerialError lost{devicePath(), reason,
                           QStringLiteral("Check the cable and plug the unit in again.")};
    line().close();
    port_.clearError();
    lastError_ = lost;
    emit portClosed();
    commEvent_ = ComEvLinkLost;
    emit OnComm();
    emit linkLost(lost);
}

} // namespace cid
