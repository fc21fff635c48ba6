#pragma once

#include "sim/PseudoTerminal.h"
#include "sim/Scenario.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace cid::sim {

// A caller-ID unit on the far end of a pseudo-terminal. After a burst of one command
// character (a protocol digit "1" to "8" or a baud letter "D" to "K") it takes the setting and,
// after a short delay, answers with one record per answering line: "L", the line digit, four
// characters (" PR=" or " BR="), the value as decimal text (protocol 1 to 8, baud code 20 to
// 27), and "\r\n". The scenario can make it answer less, worse or not at all.
//
// The program closing and reopening the port counts as unplugging and plugging the unit in
// again. Idle, the unit waits on its file descriptors and uses no CPU.
class SimulatedUnit : public QObject {
    Q_OBJECT
public:
    struct Burst {
        char command = 0;
        int count = 0;
    };

    explicit SimulatedUnit(const Scenario &scenario = {}, QObject *parent = nullptr);
    ~SimulatedUnit() override;

    // Creates the terminal; with a link path, a symbolic link there follows the terminal
    // through unplugging and plugging in. False with errorString() when that fails.
    bool start(const QString &linkPath = {});
    QString errorString() const { return error_; }
    QString devicePath() const;
    QString linkPath() const { return linkPath_; }
    // Where a program should open the unit: the link when there is one.
    QString portPath() const { return linkPath_.isEmpty() ? devicePath() : linkPath_; }

    // What the unit has taken and seen, for its tool's log and for tests.
    int protocol() const { return protocol_; }
    int baudCode() const { return baudCode_; }
    bool isPluggedIn() const { return terminal_ != nullptr; }
    bool isPortOpen() const { return opens_ > 0; }
    // Everything received since start, and the command bursts in it.
    QByteArray received() const { return received_; }
    QList<Burst> bursts() const { return bursts_; }

    // The terminal goes away, as when the cable is pulled; plugIn brings a new one.
    void unplug();
    bool plugIn();

signals:
    void bytesReceived(const QByteArray &bytes);
    void bytesSent(const QByteArray &bytes);
    void burstEnded(char command, int count);
    void portOpened();
    void portClosed();
    void unplugged();
    void pluggedIn();

private:
    void onReadable();
    void onPortEvents();
    void onWritable();
    void endBurst();
    void answer(char command);
    void send(const QByteArray &bytes);
    void flushOutput();
    void floodOnce();
    void floodAtFullSpeed();
    void dropPendingOutput();

    Scenario scenario_;
    QString linkPath_;
    QString error_;
    std::unique_ptr<PseudoTerminal> terminal_;
    int holdFd_ = -1;    // our own open of the terminal side: no hang-ups while it is closed
    int inotifyFd_ = -1; // tells when the program opens and closes the terminal side
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QSocketNotifier *portNotifier_ = nullptr;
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
    QTimer unplugTimer_;
    QTimer replugTimer_;
    char pendingCommand_ = 0;
    bool flooding_ = false; // flood-max: writing whenever the terminal takes more
    QByteArray chunks_;     // what chunked mode still has to send
    QByteArray output_;     // bytes waiting for room in the terminal
    QRandomGenerator random_{20260101};
};

// A unit for the program to try itself against, its terminal linked as "unit" in the folder;
// nothing, with the reason in error, when it cannot start.
std::unique_ptr<SimulatedUnit> startSimulation(const QString &scenario, const QString &folder,
                                               QString *error);

} // namespace cid::sim
