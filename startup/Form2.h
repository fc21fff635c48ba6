#pragma once

#include "settings/SettingsFile.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form2;
}

namespace cid {

class Form1;

// The port dialog: shows the remembered port text, stores what the operator confirms, opens
// the serial port with it and hands over to the main window.
class Form2 : public QWidget {
    Q_OBJECT
public:
    // Gives the main window, creating it (hidden, its Load run) the first time.
    using Form1Loader = std::function<Form1 &()>;
    using MessageSink = std::function<void(const QString &text, const QString &detail)>;

    // Creating the dialog runs its Load: the port text is read from the settings file.
    Form2(SettingsFile settings, Form1Loader loadForm1, QWidget *parent = nullptr);
    ~Form2() override;

    Ui::Form2 &ui() { return *ui_; }
    void setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }

    QString PortText() const { return portText_; }
    bool Activated() const { return activated_; }

    void Command1Click(); // OK
    void Command2Click(); // Exit

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fail(const QString &detail);

    std::unique_ptr<Ui::Form2> ui_;
    SettingsFile settings_;
    Form1Loader loadForm1_;
    MessageSink messageSink_;
    std::function<void()> exitHandler_;
    QString portText_;
    bool activated_ = false;
    bool centred_ = false;
};

} // namespace cid
