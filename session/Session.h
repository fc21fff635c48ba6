#pragma once

#include "session/ProgramOptions.h"

#include <QObject>
#include <QString>

#include <memory>

namespace cid {

struct RunTimings;
class SerialLink;
class TrafficLog;

// What the window and the headless mode set up alike before the first port is opened: the
// traffic log and the simulated unit when the options ask for them (every port number then
// opens the unit), and the port pattern. Lives as long as the program's serial link.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const ProgramOptions &options);
    ~Session() override;

    // Opens the traffic log, when one is asked for; the reason when it cannot be used. The
    // program goes on without it then, or ends, as its mode decides.
    QString openLog();
    // Starts the simulated unit when the options ask for one; the reason when it cannot.
    QString startSimulation();
    // Where the simulated unit can be opened; empty when not simulating.
    QString simulatedPortPath() const;

    // Gives the link its port pattern and the traffic log.
    void attach(SerialLink &link);
    // A write to the traffic log has failed (told once, through logWriteFailed).
    bool logFailed() const;

    // The waits of a run. In test builds the test suite shortens them for the headless mode
    // through CID_TEST_WAITS_MS="protocol,baud,retry" (milliseconds, each 50 to 600000); set
    // otherwise, the reason goes to `error`. Programs built for operators have no such seam.
    static RunTimings timings(QString *error);

signals:
    void logWriteFailed(const QString &reason);

private:
    struct Simulation;

    ProgramOptions options_;
    std::unique_ptr<Simulation> simulation_;
    std::unique_ptr<TrafficLog> log_;
};

} // namespace cid
