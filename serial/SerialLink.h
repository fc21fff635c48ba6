#pragma once

#include "serial/PortResolver.h"
#include "serial/PresentPorts.h"
#include "serial/SerialError.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

#include <memory>
#include <optional>

namespace cid {

class InProcessPort;
class LineRestoredAtExit;

// The one serial-port object of the program. Its members keep the names and meaning of the
// serial control the program was designed around: configure with setCommPort, setSettings,
// setRThreshold and setHandshaking, then setPortOpen(true); write with Output, read with
// Input, and react to OnComm by looking at CommEvent.
//
// Operations that can fail return false and leave the reason in lastError(). A port that
// vanishes while open (adapter unplugged, the other side of a pseudo-terminal closed) is
// closed and reported once, through OnComm with CommEvent() == ComEvLinkLost and through
// linkLost(); a later setPortOpen(true) works again once the device is back.
class SerialLink : public QObject {
    Q_OBJECT
public:
    static constexpr int ComEvReceive = 2;     // at least RThreshold characters wait
    static constexpr int ComEvLinkLost = 1100; // the device went away; the port is closed

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // "{n}" in the pattern stands for the port number; empty: the platform's own rule.
    void setPortPattern(const QString &pattern)
    {
        portPattern_ = pattern;
        opened_.reset();
    }
    // Where the present ports come from (the system's by default; tests give a fixed list), and
    // what says whether the device a pattern leads to may be a USB device's before they are
    // looked up for it (by default the system's onUsbDevice). Without a check, the list is
    // asked about every such device: a test's list may describe any device as a USB adapter.
    void setPortSource(PortSource source, UsbCheck usbCheck = {})
    {
        source_ = std::move(source);
        usbCheck_ = std::move(usbCheck);
    }
    // The device that the current CommPort names (empty for an unusable number). Once the
    // number has opened a device (under the platform's rule, or a pattern that led to a USB
    // device), that device wherever it is now (reopenedDevicePath); empty while it is missing.
    QString devicePath() const;
    // The ports present now, each with the number that opens it under the pattern or the rule.
    QList<NumberedPort> presentPorts() const;
    // A line to a unit inside this program (the simulated unit where there are no
    // pseudo-terminals): while one is set, every port number opens it instead of a device.
    void setInProcessPort(InProcessPort *port);

    bool setCommPort(int port);
    int CommPort() const { return commPort_; }

    // "baud,parity,data bits,stop bits", e.g. "57600,N,8,1".
    bool setSettings(const QString &settings);
    QString Settings() const { return settings_; }

    // A receive event is raised once at least this many characters wait; 0 raises none.
    bool setRThreshold(int threshold);
    int RThreshold() const { return rThreshold_; }

    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both (taken as RTS/CTS).
    bool setHandshaking(int handshaking);
    int Handshaking() const { return handshaking_; }

    bool setPortOpen(bool open);
    bool PortOpen() const;

    // Queues the text for sending (one byte per character) and returns at once.
    bool Output(const QString &text);
    // Every character received since the previous read; they are removed.
    QString Input();
    // How many received characters wait to be read. The program itself never asks; tests use it
    // to show that characters below the receive threshold wait here unannounced.
    qint64 InBufferCount() const;
    // Everything received so far, below the receive threshold too (as the event loop has
    // delivered it). Removes it like Input.
    QString takeWaiting();
    int CommEvent() const { return commEvent_; }

    SerialError lastError() const { return lastError_; }

signals:
    void OnComm();
    void linkLost(const cid::SerialError &error);
    // The port opened on a device, closed, or could not be opened.
    void portOpened(const QString &device);
    void portClosed();
    void openFailed(const cid::SerialError &error);
    // Each Output's bytes as they are queued, and each Input's bytes as they are taken.
    void sent(const QByteArray &bytes);
    void received(const QByteArray &bytes);

private:
    // The ports present as a step has looked them up: none yet, or the list it has seen.
    using Seen = std::optional<QList<PresentPort>>;
    // lastError() becomes the error, located; seen: the ports as this step has looked them up.
    bool fail(const QString &reason, SerialError why = {}, const Seen &seen = {});
    // Names the error's device and, where it lists them, the ports present, from the ports
    // this step has seen or else one look at them, and only where the answer needs them.
    void locate(SerialError &why, const Seen &seen = {}) const;
    // presentPorts() for ports already looked up.
    QList<NumberedPort> numberedPorts(const QList<PresentPort> &present) const;
    QString deviceFor(const QList<PresentPort> &present) const;
    // Whether the current CommPort has opened a device that it keeps naming.
    bool isBound() const;
    bool needsPresentPorts() const;
    // Remembers the device the current CommPort has just opened (device as named, resolved
    // through its links), the first time it opens one.
    void bind(const QString &device, const QString &resolved, const QList<PresentPort> &present);
    SerialError missingError(const OpenedDevice &opened) const;
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);
    void loseLink(const QString &reason);
#ifdef Q_OS_UNIX
    // Whether the open device is still there: not hung up, its descriptor valid.
    bool lineStillThere() const;
#endif
    // The open line: the in-process one when set, else the system port.
    QIODevice &line();
    const QIODevice &line() const;

    QSerialPort port_;
#ifdef Q_OS_UNIX
    // The open device's line settings and lock, undone should the program end through exit().
    std::unique_ptr<LineRestoredAtExit> restoredAtExit_;
#endif
    QPointer<InProcessPort> inProcess_;
    QString portPattern_;
    PortSource source_ = systemPorts;
    UsbCheck usbCheck_ = onUsbDevice;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,N,8,1");
    qint32 baudRate_ = 9600;
    QSerialPort::Parity parity_ = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits_ = QSerialPort::Data8;
    QSerialPort::StopBits stopBits_ = QSerialPort::OneStop;
    int rThreshold_ = 0;
    int handshaking_ = 0;
    int commEvent_ = 0;
    int openings_ = 0; // how often the system port has been opened
    // Reads in a row that found nothing on a line that is still there; past the most, the line
    // is taken for lost all the same, so that a line that keeps failing so never spins.
    static constexpr int MostEmptyReads = 100;
    int emptyReads_ = 0;
    struct Opened {
        int port = 0;
        OpenedDevice device;
    };
    std::optional<Opened> opened_; // the device a port number has opened, for the session
    SerialError lastError_;
};

} // namespace cid
