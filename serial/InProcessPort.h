#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace cid {

// A serial line whose far end lives in this program (a simulated unit) instead of behind a
// system port: SerialLink opens it in place of the device, reads and writes it like one, and
// hears from it when the far end goes away. Bytes cross in both directions through the event
// loop, as they would over a cable, never inside the call that sends them.
//
// The program's side is the QIODevice; the far end plugs the line in and out, delivers bytes
// and hears what the program writes, opens and closes.
class InProcessPort : public QIODevice {
    Q_OBJECT
public:
    explicit InProcessPort(QObject *parent = nullptr);
    ~InProcessPort() override;

    // The program's side.
    bool open(OpenMode mode) override; // fails while the line is unplugged
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Line settings as SerialLink gives them ("57600,N,8,1") and its handshaking (0 none).
    void setLineSettings(const QString &settings, int handshaking);
    QString lineSettings() const { return settings_; }
    int handshaking() const { return handshaking_; }

    // The far end's side.
    bool isPluggedIn() const { return pluggedIn_; }
    // Pulling the plug while the program has the line open breaks it: writes fail, and
    // lineLost() follows once the event loop runs; the program then closes it.
    void setPluggedIn(bool pluggedIn);
    // Bytes for the program; lost when it does not have the line open.
    void deliver(const QByteArray &bytes);
    // What the far end sent that the program has not read yet is lost.
    void discardDelivered();

signals:
    void programOpened();
    void programClosed();
    void programWrote(const QByteArray &bytes);
    void lineLost(const QString &reason);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void carry();

    void scheduleCarry();

    bool pluggedIn_ = true;
    bool broken_ = false;   // unplugged while open, until the program closes it
    bool carrying_ = false; // a carry() is on its way through the event loop
    bool fresh_ = false;    // bytes came for the program since it was last told
    QString settings_;
    int handshaking_ = 0;
    QByteArray toProgram_;
    QByteArray toFarEnd_;
};

} // namespace cid
