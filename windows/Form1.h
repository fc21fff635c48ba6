#pragma once

#include "config/ConfigController.h"
#include "config/Form1View.h"
#include "windows/AttentionBox.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}

namespace cid {

// Form1, the main window: the protocol list CProt and the baud list C_Baud, Start (Command1),
// the disabled help button CommProt, Exit (Command5), the clear-list button Command6 and the
// progress list List1; over them the retry panel Frame1 and the success panel Frame2. It shows
// what ConfigController decides and passes the operator's clicks to it.
class Form1 : public QWidget, public Form1View {
    Q_OBJECT
public:
    // Creating the window runs its Load: the lists are filled and the state reset.
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    ConfigController &controller() { return *controller_; }
    Ui::Form1 &ui() { return *ui_; }
    AttentionMessages &messages() { return messages_; }

    void fillBaudList(const QStringList &items) override;
    void addProtItems(const QStringList &items) override;
    int baudIndex() const override;
    int protIndex() const override;
    void selectBaud(int index) override;
    void selectProt(int index) override;
    QString protText() const override;
    void setCommProtCaption(const QString &caption) override;
    void lockChoices() override;
    void clearList() override;
    void addListEntry(const QString &text) override;
    void setRetryAppearance(RetryAppearance appearance) override;
    QString retryButtonCaption() const override;
    void setRetryButtonCaption(const QString &caption) override;
    void showPortNotice(bool shown) override;
    void showRetryPanel() override;
    void hideRetryPanel() override;
    void showSuccessPanel() override;
    void showMessage(const QString &text, const SerialError &error) override;

private:
    std::unique_ptr<Ui::Form1> ui_;
    std::unique_ptr<ConfigController> controller_;
    AttentionMessages messages_{this};
};

} // namespace cid
