#pragma once

#include "config/core/ConfigController.h"
#include "options/ProgramOptions.h"

#include <QString>

#include <memory>

namespace cid {

class SerialLink;
class TrafficLog;

// What the window and the headless mode set up alike before the first port is opened: the
// simulated unit when the options ask for one (every port number then opens it), the port
// pattern, and the traffic log. Lives as long as the program's serial link.
class Session {
public:
    explicit Session(const ProgramOptions &options);
    ~Session();

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts the simulated unit when the options ask for one; false with the reason in error.
    bool start(QString *error);
    // Where the simulated unit can be opened; empty when not simulating.
    QString simulatedPortPath() const;

    // Gives the link its port pattern and, when one was asked for, the traffic log. Returns
    // why the log cannot be written, or an empty text.
    QString attach(SerialLink &link);

    // The waits of a run. The test suite shortens them for the headless mode through
    // CID_TEST_WAITS_MS="protocol,baud,retry" (milliseconds); an operator has no reason to.
    static RunTimings timings();

private:
    struct Simulation;

    ProgramOptions options_;
    std::unique_ptr<Simulation> simulation_;
    std::unique_ptr<TrafficLog> log_;
};

} // namespace cid
