#pragma once

#include "config/core/ConfigState.h"
#include "config/core/Form1View.h"
#include "serial/SerialLink.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace cid {

// How long the run gives the unit to answer, and the retry the port to settle.
struct RunTimings {
    int protocolWaitMs = 3000;
    int baudWaitMs = 4000;
    int retryWaitMs = 1000;
};

// The main window's behaviour, apart from how it is drawn: its variables, the receive buffer,
// the serial-port object, and the routines that its events run.
class ConfigController {
public:
    explicit ConfigController(Form1View &view);

    ConfigController(const ConfigController &) = delete;
    ConfigController &operator=(const ConfigController &) = delete;

    ConfigState &state() { return state_; }
    const ConfigState &state() const { return state_; }
    SerialLink &MSComm1() { return link_; }
    // The receive buffer: what the unit sent that the reply parser has not consumed yet.
    QString &Text1() { return text1_; }

    void setTimings(const RunTimings &timings) { timings_ = timings; }
    RunTimings timings() const { return timings_; }

    // What ending the program means; the program quits its event loop.
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    bool exiting() const { return exiting_; }

    // Event handlers of the window.
    void Load();
    void CProtClick();
    void Command6Click();
    void ExitProgram();
    // The serial link's event: received text joins the receive buffer.
    void OnComm();
    // Start: runs the configuration; a failure ends in the port message and the retry panel.
    void Command1Click();
    // The retry panel's button: restores the operator's choice after a completed reset,
    // reopens the port, gives it a moment and runs again. A press while it waits is ignored.
    void RetryAfterReset();

    // One configuration run: protocol code, wait, report; baud code, wait, report; port
    // closed; then the success panel or the retry panel in the right appearance. Throws
    // LinkError or RangeError when a step fails (the port may still be open then).
    void RunConfiguration();
    // Keeps the window's events flowing for this long, then returns; never early. Throws
    // LinkError when the link is lost meanwhile.
    void TimedWait(int milliseconds);
    // The event of Timer_Wait: the wait is over.
    void TimerWaitTimer();

    // Empty the receive buffer and send the chosen protocol's code; throws LinkError when a
    // write fails (ProtCode is stored by then).
    void SendProtCode();
    // Send the chosen baud rate's code; the receive buffer is left as it is.
    void SendBaudCode();
    // Judge the replies in the receive buffer; returns how many line items it listed.
    int ParseReplies();
    // Characters that wait in the serial link below the receive threshold join the receive
    // buffer, so that a report never judges a reply cut short by the threshold.
    void TakeWaitingInput();

private:
    // Unwinds a routine interrupted by the program's end; nothing after it runs.
    struct Ending {};

    void send(char command);
    // Runs the steps; a failure in them ends in the port message and the retry panel.
    void trapFailures(const std::function<void()> &steps);
    void showFailure(const QString &detail);
    void onLinkLost(const SerialError &error);

    Form1View &view_;
    ConfigState state_;
    SerialLink link_;
    QString text1_;
    std::function<void()> exitHandler_;
    bool exiting_ = false;
    RunTimings timings_;
    QTimer timerWait_; // Timer_Wait: one-shot, enabled only by a timed wait
    QElapsedTimer waitClock_;
    int waitMs_ = 0;
    std::function<void()> endWait_;   // leaves the wait's event loop
    std::optional<SerialError> lost_; // the link went away during the current wait
    bool retrying_ = false;           // the retry button's handler is in its wait
};

} // namespace cid
