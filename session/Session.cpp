#include "session/Session.h"

#include "serial/SerialLink.h"
#include "serial/TrafficLog.h"

#ifdef Q_OS_UNIX
#include "sim/SimulatedUnit.h"

#include <QTemporaryDir>
#else
#include "sim/InProcessUnit.h"
#endif

namespace cid {

struct Session::Simulation {
#ifdef Q_OS_UNIX
    QTemporaryDir folder; // holds the link to the unit's terminal
    std::unique_ptr<sim::SimulatedUnit> unit;
#else
    // No pseudo-terminals: the unit lives in the program, on a line the link opens directly.
    std::unique_ptr<sim::InProcessUnit> unit;
#endif
};

Session::Session(const ProgramOptions &options) : options_(options)
{}

Session::~Session() = default;

bool Session::start(QString *error)
{
    if (!options_.simulate)
        return true;
#ifdef Q_OS_UNIX
    auto simulation = std::make_unique<Simulation>();
    simulation->unit = sim::startSimulation(*options_.simulate, simulation->folder.path(), error);
    if (!simulation->unit)
        return false;
    simulation_ = std::move(simulation);
    return true;
#else
    auto simulation = std::make_unique<Simulation>();
    simulation->unit = sim::startInProcessSimulation(*options_.simulate, error);
    if (!simulation->unit)
        return false;
    simulation_ = std::move(simulation);
    return true;
#endif
}

QString Session::simulatedPortPath() const
{
#ifdef Q_OS_UNIX
    if (simulation_)
        return simulation_->unit->portPath();
#else
    if (simulation_)
        return sim::InProcessUnit::portName();
#endif
    return {};
}

QString Session::attach(SerialLink &link)
{
    const QString simulated = simulatedPortPath();
    link.setPortPattern(simulated.isEmpty() ? options_.portPattern : simulated);
#ifndef Q_OS_UNIX
    if (simulation_)
        link.setInProcessPort(&simulation_->unit->port());
#endif
    if (options_.logPath.isEmpty())
        return {};
    if (!log_)
        log_ = std::make_unique<TrafficLog>(options_.logPath);
    log_->attach(link);
    return log_->isOpen() ? QString() : log_->errorString();
}

RunTimings Session::timings()
{
    RunTimings timings;
    const QStringList parts = qEnvironmentVariable("CID_TEST_WAITS_MS").split(QLatin1Char(','));
    if (parts.size() == 3) {
        timings.protocolWaitMs = parts[0].toInt();
        timings.baudWaitMs = parts[1].toInt();
        timings.retryWaitMs = parts[2].toInt();
    }
    return timings;
}

} // namespace cid
