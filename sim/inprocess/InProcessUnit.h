#pragma once

#include "serial/InProcessPort.h"
#include "sim/Scenario.h"
#include "sim/UnitBehaviour.h"

#include <QString>

#include <memory>

namespace cid::sim {

// A caller-ID unit inside the program (UnitBehaviour says what it does), at the far end of an
// in-process line that a SerialLink opens in place of a device: what --simulate uses where
// there are no pseudo-terminals. Idle, it waits in the event loop and uses no CPU.
class InProcessUnit : public UnitBehaviour {
    Q_OBJECT
public:
    explicit InProcessUnit(const Scenario &scenario = {}, QObject *parent = nullptr);
    ~InProcessUnit() override;

    // Plugs the unit in. False with errorString() when that fails.
    bool start();
    // The line a SerialLink opens (SerialLink::setInProcessPort).
    InProcessPort &port() { return port_; }
    // What the program's side is called in messages and the traffic log.
    static QString portName();

protected:
    bool attachLine(QString *error) override;
    void detachLine() override;
    void transmit(const QByteArray &bytes) override;
    void discardTransmitted() override;
    qint64 untransmitted() const override;

private:
    InProcessPort port_;
};

// A unit for the program to try itself against; nothing, with the reason in error, when the
// scenario cannot be read.
std::unique_ptr<InProcessUnit> startInProcessSimulation(const QString &scenario, QString *error);

} // namespace cid::sim
