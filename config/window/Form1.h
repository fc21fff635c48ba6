/*
 * Declares the main window as both a QWidget and the Form1View that the controller drives. The
 * window owns its controller, which holds a reference back to it: clicks travel to the controller,
 * and its decisions return as calls of the overridden methods.
 */
#pragma once

#include "config/core/ConfigController.h"
#include "config/core/Form1View.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
// Declared only, so that users of this header do not need the generated ui_Form1.h.
class Form1;
}

namespace cid {

// The main window. It shows; ConfigController decides.
class Form1 : public QWidget, public Form1View {
    Q_OBJECT
public:
    // Creating the window runs its Load: the lists are filled and the state reset.
    explicit Form1(QWidget *parent = nullptr);
    // Defined in the .cpp file, because unique_ptr can delete Ui::Form1 only where that type is
    // complete.
    ~Form1() override;

    ConfigController &controller() { return *controller_; }
    Ui::Form1 &ui() { return *ui_; }

    // Shows messages somewhere other than a modal box (tests, the headless mode).
    using MessageSink = std::function<void(const QString &text, const QString &detail)>;
    // Takes effect from the next message; an empty function brings the message box back.
    void setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

    // Form1View
    void clearBaudList() override;
    void addBaudItem(const QString &text) override;
    void addProtItem(const QString &text) override;
    int baudIndex() const override;
    int protIndex() const override;
    void selectBaud(int index) override;
    void selectProt(int index) override;
    QString protText() const override;
    void setCommProtCaption(const QString &caption) override;
    void clearList() override;
    void addListEntry(const QString &text) override;
    int listCount() const override;
    void setLabel9(const QString &text, StatusColour colour) override;
    QString command4Caption() const override;
    void setCommand4Caption(const QString &caption) override;
    void setEnabled(Control control, bool enabled) override;
    void setShown(Control control, bool shown) override;
    bool isShown(Control control) const override;
    void moveTo(Control control, int left, int top) override;
    void showMessage(const QString &text, const QString &detail) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *widgetFor(Control control) const;

    std::unique_ptr<Ui::Form1> ui_;
    // Declared after ui_ and therefore destroyed before it.
    std::unique_ptr<ConfigController> controller_;
    MessageSink messageSink_;
    // Set by the first show event, so the window is centred once.
    bool centred_ = false;
};

} // namespace cid
