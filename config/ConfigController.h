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

private:
    Form1View &view_;
    ConfigState state_;
    SerialLink link_;
    QString text1_;
    std::function<void()> exitHandler_;
    bool exiting_ = false;
};

} // namespace cid
