#pragma once

#include "config/ConfigState.h"
#include "config/Form1View.h"
#include "config/RunOutcome.h"
#include "config/RunTimings.h"
#include "config/Waiter.h"
#include "serial/SerialLink.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace cid {

// The main window's behaviour, apart from how it is drawn: its variables, the receive buffer
// Text1, the serial-port object MSComm1, and the routines its events run. The handlers keep
// the window's event names: control name + event (Command1Click is the Click of Command1, the
// Start button).
class ConfigController : public QObject {
    Q_OBJECT
public:
    // The receive buffer keeps at most this many of the newest characters. The unit's replies
    // to one command are a few hundred; only a unit that floods the line ever reaches it, and
    // then what is dropped is the oldest.
    static constexpr qsizetype ReceiveBufferLimit = qsizetype{64} * 1024;

    explicit ConfigController(Form1View &view, QObject *parent = nullptr);

    ConfigState &state() { return state_; }
    // MSComm1: the one serial-port object, configured and opened by the port dialog.
    SerialLink &MSComm1() { return link_; }
    // Text1: what the unit sent that the reply parser has not consumed yet, at most
    // ReceiveBufferLimit characters.
    QString &Text1() { return text1_; }

    void setTimings(const RunTimings &timings) { timings_ = timings; }

    // What ending the program means; by default the program quits its event loop with
    // exitStatus().
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    int exitStatus() const { return exitStatus_; }

    // How the last run ended (None before the first): the panel it left on the screen. A run
    // that fails leaves the retry panel in the appearance it had.
    RunOutcome outcome() const { return outcome_; }

    // Selects a protocol (list index 0 to 7) and raises CProt's Click, as any selection does.
    void selectProtocol(int index);
    void selectBaudRate(int index);

    // Load of Form1: fills the lists (57600 and protocol 1 selected) and resets the state.
    void Load();
    // Click of CProt: the help button CommProt shows the protocol now selected.
    void CProtClick();
    // Click of Command6, the clear-list button: empties List1 and nothing else.
    void Command6Click();
    // Click of Command5, Command7 and Command8, the three Exit buttons: closes the port if it
    // is open and ends the program; a routine waiting underneath never goes on. A signal ends
    // the program the same way, with the status 128 + its number.
    void ExitProgram(int status = 0);
    // OnComm of MSComm1: received text joins the receive buffer.
    void OnComm();
    // Click of Command1, Start: one configuration run; a failure ends in the port message and
    // the retry panel.
    void Command1Click();
    // Click of Command4, the retry panel's Start/Reset button: restores the operator's choice
    // after a completed reset, reopens the port, gives it a moment and runs again. A press
    // while it waits is ignored.
    void RetryAfterReset();

    // One configuration run: protocol code, wait, report; baud code, wait, report; port closed;
    // then the success panel or the retry panel in the right appearance. Throws LinkError when
    // the link fails, RangeError when a stored result leaves its range (the port may still be
    // open then); the callers trap both.
    void RunConfiguration();

    // Empties the receive buffer and sends the chosen protocol's code; throws LinkError when a
    // write fails (ProtCode is stored by then).
    void SendProtCode();
    // Sends the chosen baud rate's code; the receive buffer is left as it is.
    void SendBaudCode();
    // Judges the replies in the receive buffer; returns how many line items it listed.
    int ParseReplies();
    // Characters that wait in the serial link below the receive threshold join the receive
    // buffer, so that a report never judges a reply cut short by the threshold.
    void takeWaitingInput();

private:
    // Unwinds a routine interrupted by the program's end; nothing after it runs.
    struct Ending {};

    // The run's steps, in the order RunConfiguration takes them.
    void lockChoices();
    void startProgressList();
    // The timed wait: the window's events flow for this long; throws LinkError when the link
    // is lost meanwhile, and ends the routine quietly when the program ends.
    void timedWait(int milliseconds);
    int reportReplies();
    RetryAppearance requestReset();
    RunOutcome decide(int lineItems, bool protocolAllApplied, RetryAppearance appearance);
    void endOn(RunOutcome outcome);

    void send(char command);
    void receive(const QString &text);
    // Runs the steps; a failure in them ends in the port message and the retry panel. Every
    // exception the steps throw (Ending, LinkError, RangeError) stops here, inside the click's
    // handler: none reaches Qt's event dispatch.
    void trapFailures(const std::function<void()> &steps);
    void showFailure(const SerialError &error);

    Form1View &view_;
    ConfigState state_;
    SerialLink link_;
    QString text1_;
    Waiter waiter_; // Timer_Wait and the timed wait
    std::function<void()> exitHandler_;
    int exitStatus_ = 0;
    RunTimings timings_;
    std::optional<SerialError> lost_; // the link went away during the current wait
    bool retrying_ = false;           // the retry button's handler is in its wait
    RetryAppearance appearance_ = RetryAppearance::Retry; // the retry panel's, as last set
    RunOutcome outcome_ = RunOutcome::None;
};

} // namespace cid
