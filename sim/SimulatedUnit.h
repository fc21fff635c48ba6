#pragma once

#include "sim/PseudoTerminal.h"
#include "sim/Scenario.h"
#include "sim/UnitBehaviour.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace cid::sim {

// A caller-ID unit on the far end of a pseudo-terminal (UnitBehaviour says what it does). The
// program opening and closing the terminal side is seen as it happens; idle, the unit waits
// on its file descriptors and uses no CPU.
class SimulatedUnit : public UnitBehaviour {
    Q_OBJECT
public:
    explicit SimulatedUnit(const Scenario &scenario = {}, QObject *parent = nullptr);
    ~SimulatedUnit() override;

    // Creates the terminal; with a link path, a symbolic link there follows the terminal
    // through unplugging and plugging in. False with errorString() when that fails.
    bool start(const QString &linkPath = {});
    QString devicePath() const;
    // Where a program should open the unit: the link when there is one.
    QString portPath() const { return linkPath_.isEmpty() ? devicePath() : linkPath_; }

protected:
    bool attachLine(QString *error) override;
    void detachLine() override;
    void transmit(const QByteArray &bytes) override;
    void discardTransmitted() override;
    qint64 untransmitted() const override;

private:
    void onReadable();
    void onPortEvents();
    void flushOutput();

    QString linkPath_;
    std::unique_ptr<PseudoTerminal> terminal_;
    int holdFd_ = -1;    // our own open of the terminal side: no hang-ups while it is closed
    int inotifyFd_ = -1; // tells when the program opens and closes the terminal side
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QSocketNotifier *portNotifier_ = nullptr;
    QByteArray output_; // bytes waiting for room in the terminal
};

// A unit for the program to try itself against, its terminal linked as "unit" in the folder;
// nothing, with the reason in error, when it cannot start.
std::unique_ptr<SimulatedUnit> startSimulation(const QString &scenario, const QString &folder,
                                               QString *error);

} // namespace cid::sim
