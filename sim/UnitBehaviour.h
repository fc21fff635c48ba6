#pragma once

#include "sim/Scenario.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

namespace cid::sim {

// What a simulated caller-ID unit does, whatever line it is reached through. After a burst
// of one command character (a protocol digit "1" to "8" or a baud letter "D" to "K") it takes
// the setting and, after a short delay, answers with one record per answering line: "L", the
// line digit, four characters (" PR=" or " BR="), the value as decimal text (protocol 1 to 8,
// baud code 20 to 27), and "\r\n". The scenario can make it answer less, worse or not at all;
// or at once: the whole answer at the first code of a burst, or one record after each code,
// while the program still sends the rest of the burst.
//
// The program closing its port counts as unplugging the unit and plugging it in again: what
// the unit was about to say is lost, and a garbled rate is forgotten.
//
// A line derives from it: it makes the line appear and vanish (attachLine, detachLine),
// carries the unit's bytes to the program (transmit), and reports what the program sends
// (takeFromProgram) and when it opens and closes its port (programOpened, programClosed).
class UnitBehaviour : public QObject {
    Q_OBJECT
public:
    struct Burst {
        char command = 0;
        int count = 0;
    };

    ~UnitBehaviour() override;

    QString errorString() const { return error_; }
    int protocol() const { return protocol_; }
    int baudCode() const { return baudCode_; }
    bool isPluggedIn() const { return pluggedIn_; }
    bool isPortOpen() const { return opens_ > 0; }
    // Everything received since start, and the command bursts in it.
    QByteArray received() const { return received_; }
    QList<Burst> bursts() const { return bursts_; }

    // The line goes away, as when the cable is pulled; plugIn brings it back.
    void unplug();
    bool plugIn();

signals:
    void bytesReceived(const QByteArray &bytes);
    void bytesSent(const QByteArray &bytes);
    // A burst of one command is over; protocol() and baudCode() hold what it set.
    void burstEnded(char command, int count);
    // What the unit answers a command with (nothing: empty), before the line carries it.
    void answered(char command, const QByteArray &reply);
    void portOpened();
    void portClosed();
    void unplugged();
    void pluggedIn();

protected:
    explicit UnitBehaviour(const Scenario &scenario, QObject *parent = nullptr);

    // The line's part. attachLine makes the line that the program opens (false, with the
    // reason in error, when it cannot); detachLine takes it away; transmit sends bytes to
    // the program; discardTransmitted drops what was sent and not read yet.
    virtual bool attachLine(QString *error) = 0;
    virtual void detachLine() = 0;
    virtual void transmit(const QByteArray &bytes) = 0;
    virtual void discardTransmitted() = 0;
    // Bytes transmitted that the line has not passed on to the program yet.
    virtual qint64 untransmitted() const = 0;

    void takeFromProgram(const QByteArray &bytes);
    void programOpened();
    void programClosed();
    // For a line's destructor: unplugged for good, without a word.
    void shutDown();

private:
    void endBurst();
    void takeSetting(char command);
    void answerAtOnce(char command, int count);
    void answer(char command);
    // One record per answering line (with the noise between them), as the line carries them.
    QList<QByteArray> records(char command);
    void sendReply(const QByteArray &reply);
    void send(const QByteArray &bytes);
    void floodOnce();
    void floodAtFullSpeed();
    void dropPendingOutput();

    Scenario scenario_;
    QString error_;
    bool pluggedIn_ = false;
    int opens_ = 0;

    int protocol_ = 1;
    int baudCode_ = 26; // "J": 57600
    bool garbled_ = false;
    bool unplugUsed_ = false;
    qint64 bytesSincePlug_ = 0;

    QByteArray received_;
    QList<Burst> bursts_;
    Burst burst_;
    QTimer burstEnd_;
    QTimer replyDelay_;
    QTimer chunkPause_;
    QTimer floodTimer_;
    QTimer floodMaxTimer_; // flood-max: more whenever the line has taken the last
    QTimer unplugTimer_;
    QTimer replugTimer_;
    char pendingCommand_ = 0;
    QByteArray chunks_; // what chunked or one-byte mode still has to send
    QRandomGenerator random_{20260101};
};

} // namespace cid::sim
