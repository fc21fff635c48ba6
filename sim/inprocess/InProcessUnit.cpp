/*
 * Puts the simulated unit on an in-process port: the port's signals for the program opening,
 * closing and writing feed the base class, whose replies go back through deliver. A new unit is
 * unplugged until start is called.
 */
#include "sim/inprocess/InProcessUnit.h"

namespace cid::sim {

InProcessUnit::InProcessUnit(const Scenario &scenario, QObject *parent)
    : UnitBehaviour(scenario, parent)
{
    port_.setPluggedIn(false);
    connect(&port_, &InProcessPort::programOpened, this, &InProcessUnit::programOpened);
    connect(&port_, &InProcessPort::programClosed, this, &InProcessUnit::programClosed);
    connect(&port_, &InProcessPort::programWrote, this, &InProcessUnit::takeFromProgram);
}

InProcessUnit::~InProcessUnit()
{
    // Called here, not in the base destructor: unplugging calls detachLine, which needs this
    // class's override and port_ still alive.
    shutDown();
}

QString InProcessUnit::portName()
{
    return QStringLiteral("simulated unit");
}

bool InProcessUnit::start()
{
    return plugIn();
}

bool InProcessUnit::attachLine(QString *)
{
    port_.setPluggedIn(true);
    return true;
}

void InProcessUnit::detachLine()
{
    port_.setPluggedIn(false);
}

void InProcessUnit::transmit(const QByteArray &bytes)
{
    port_.deliver(bytes);
}

qint64 InProcessUnit::untransmitted() const
{
    // Holds back floodAtFullSpeed, which sends nothing while this is 65536 or more.
    return port_.bytesAvailable();
}

void InProcessUnit::discardTransmitted()
{
    port_.discardDelivered();
}

std::unique_ptr<InProcessUnit> startInProcessSimulation(const QString &scenario, QString *error)
{
    const auto chosen = Scenario::parse(scenario, error);
    if (!chosen)
        return nullptr;
    auto unit = std::make_unique<InProcessUnit>(*chosen);
    if (!unit->start()) {
        *error = unit->errorString();
        return nullptr;
    }
    return unit;
}

} // namespace cid::sim
