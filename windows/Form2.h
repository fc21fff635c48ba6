#pragma once

#include "settings/SettingsFile.h"
#include "windows/AttentionBox.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form2;
}

namespace cid {

class Form1;

// Form2, the port dialog: the port box TPort shows the remembered port text; OK (Command1)
// stores what the operator typed, opens the serial port with it and hands over to the main
// window; Exit (Command2) ends the program.
class Form2 : public QWidget {
    Q_OBJECT
public:
    // Gives the main window, creating it (hidden, its Load run) the first time.
    using Form1Loader = std::function<Form1 &()>;

    // Creating the dialog runs its Load: the port text is read from the settings file.
    Form2(SettingsFile settings, Form1Loader loadForm1, QWidget *parent = nullptr);
    ~Form2() override;

    Ui::Form2 &ui() { return *ui_; }
    AttentionMessages &messages() { return messages_; }
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }

    // PortText: the value read from the settings file when the dialog loaded.
    QString PortText() const { return portText_; }
    // Activated: the dialog's first activation has loaded the main window.
    bool Activated() const { return activated_; }

    // Click of Command1, OK: store the text, read the port number from it, open the port and
    // hand over; on failure the port message, and the dialog stays.
    void Command1Click();
    // Click of Command2, Exit: the program ends at once.
    void Command2Click();

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Ui::Form2> ui_;
    SettingsFile settings_;
    Form1Loader loadForm1_;
    AttentionMessages messages_{this};
    std::function<void()> exitHandler_;
    QString portText_;
    bool activated_ = false;
};

} // namespace cid
