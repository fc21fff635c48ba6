#pragma once

#include "ConfigState.h"
#include "Form1View.h"
#include "SerialLink.h"

#include <QString>

#include <functional>

namespace cid {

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
    void send(char command);

    Form1View &view_;
    ConfigState state_;
    SerialLink link_;
    QString text1_;
    std::function<void()> exitHandler_;
    bool exiting_ = false;
};

} // namespace cid
