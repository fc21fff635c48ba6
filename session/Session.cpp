/*
 * Sets up the traffic log and the simulated unit that the options ask for, then hands both to the
 * serial link. openLog() and startSimulation() have to come before attach(), which passes on only
 * what exists by then. Both return an empty text on success and also when there is nothing to do.
 * On Unix the simulated unit is reached through a path in a temporary folder, elsewhere through a
 * port object inside the program.
 */
#include "session/Session.h"

#include "common/OutsideText.h"
#include "config/RunTimings.h"
#include "serial/SerialLink.h"
#include "serial/TrafficLog.h"

#ifdef Q_OS_UNIX
#include "session/RemovedAtExit.h"
#include "sim/SimulatedUnit.h"

#include <QDir>
#include <QTemporaryDir>
#else
#include "sim/inprocess/InProcessUnit.h"
#endif

namespace cid {

// The order of the members matters, since they are destroyed from the last to the first: the unit
// goes while its folder still exists, then the guard is dropped, then the folder is removed.
struct Session::Simulation {
#ifdef Q_OS_UNIX
    QTemporaryDir folder; // holds the link to the unit's terminal
    std::unique_ptr<RemovedAtExit> folderAtExit;
    std::unique_ptr<sim::SimulatedUnit> unit;
#else
    // No pseudo-terminals: the unit lives in the program, on a line the link opens directly.
    std::unique_ptr<sim::InProcessUnit> unit;
#endif
};

Session::Session(const ProgramOptions &options) : options_(options)
{}

// Defined here, where Simulation and TrafficLog are complete types, which the unique_ptr members
// need to delete them.
Session::~Session() = default;

QString Session::openLog()
{
    // A second call keeps the open log. After a failure log_ is still null, so the call can be
    // repeated.
    if (options_.logPath.isEmpty() || log_)
        return {};
    QString error;
    log_ = TrafficLog::open(options_.logPath, &error);
    if (!log_)
        return QStringLiteral("%1: %2").arg(shownText(options_.logPath), shownText(error));
    connect(log_.get(), &TrafficLog::writeFailed, this, &Session::logWriteFailed);
    return {};
}

QString Session::startSimulation()
{
    if (!options_.simulate || simulation_)
        return {};
#ifdef Q_OS_UNIX
    // Qt would read a TMPDIR that is not UTF-8 as another folder, and make the unit's folder
    // there.
    if (const QByteArray temp = qgetenv("TMPDIR"); QString::fromUtf8(temp).toUtf8() != temp)
        return QStringLiteral("cannot use TMPDIR (%1): its name is not UTF-8")
            .arg(shownBytes(temp));
    // Stays local until the unit runs: on an early return its destructor removes the folder, and
    // simulation_ stays null.
    auto simulation = std::make_unique<Simulation>();
    // Only ever a folder of its own: the unit's link is made, and removed, nowhere else.
    if (!simulation->folder.isValid())
        return QStringLiteral("cannot create a temporary folder (%1): %2")
            .arg(shownText(QDir::tempPath()), shownText(simulation->folder.errorString()));
    // Armed before the unit starts, so the folder is also removed if the program ends during the
    // start.
    simulation->folderAtExit = std::make_unique<RemovedAtExit>(simulation->folder.path());
    QString error;
    simulation->unit = sim::startSimulation(*options_.simulate, simulation->folder.path(), &error);
    if (!simulation->unit)
        return shownText(error);
    simulation_ = std::move(simulation);
    return {};
#else
    auto simulation = std::make_unique<Simulation>();
    QString error;
    simulation->unit = sim::startInProcessSimulation(*options_.simulate, &error);
    if (!simulation->unit)
        return shownText(error);
    simulation_ = std::move(simulation);
    return {};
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

void Session::attach(SerialLink &link)
{
    // While simulating, the unit's path replaces the user's pattern. It is used for whatever port
    // number is chosen.
    const QString simulated = simulatedPortPath();
    link.setPortPattern(simulated.isEmpty() ? options_.portPattern : simulated);
#ifndef Q_OS_UNIX
    if (simulation_)
        link.setInProcessPort(&simulation_->unit->port());
#endif
    if (log_)
        log_->attach(link);
}

bool Session::logFailed() const
{
    return log_ && log_->hasFailed();
}

RunTimings Session::timings(QString *error)
{
    RunTimings timings;
#ifdef CID_TEST_WAITS
    constexpr int Shortest = 50;
    constexpr int Longest = 600000;
    if (!qEnvironmentVariableIsSet("CID_TEST_WAITS_MS"))
        return timings;
    const QString text = qEnvironmentVariable("CID_TEST_WAITS_MS");
    const QStringList parts = text.split(QLatin1Char(','));
    // "100,200,50" gives protocol 100, baud 200 and retry 50. Two parts, a text that is no number
    // or a wait of 49 clears sane, and the defaults are returned untouched with the reason in
    // error.
    int waits[3] = {};
    bool sane = parts.size() == 3;
    for (qsizetype i = 0; sane && i < parts.size(); ++i) {
        waits[i] = parts[i].toInt(&sane);
        sane = sane && waits[i] >= Shortest && waits[i] <= Longest;
    }
    if (!sane) {
        *error = QStringLiteral("CID_TEST_WAITS_MS=\"%1\": the test suite's waits are three "
                                "numbers of milliseconds from %2 to %3, \"protocol,baud,retry\"")
                     .arg(text)
                     .arg(Shortest)
                     .arg(Longest);
        return timings;
    }
    timings.protocolWaitMs = waits[0];
    timings.baudWaitMs = waits[1];
    timings.retryWaitMs = waits[2];
#else
    Q_UNUSED(error);
#endif
    return timings;
}

} // namespace cid
