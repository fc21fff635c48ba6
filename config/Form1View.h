#pragma once

#include "config/RunOutcome.h"
#include "serial/SerialError.h"

#include <QString>
#include <QStringList>

namespace cid {

// What the main window's behaviour (ConfigController) asks of the main window, in the
// window's own terms. Form1 draws it, the headless mode prints it (CliView), logic tests record
// it (FakeForm1View). The view decides nothing: it never raises an event by itself.
class Form1View {
public:
    virtual ~Form1View() = default;

    // The baud-rate list C_Baud (emptied first) and the protocol list CProt (appended to).
    virtual void fillBaudList(const QStringList &items) = 0;
    virtual void addProtItems(const QStringList &items) = 0;
    // The selected index of each list, -1 when nothing is selected.
    virtual int baudIndex() const = 0;
    virtual int protIndex() const = 0;
    // Selecting by code. Raising CProt's Click after it is the controller's part.
    virtual void selectBaud(int index) = 0;
    virtual void selectProt(int index) = 0;
    virtual QString protText() const = 0; // the text of the selected protocol

    // The disabled help button CommProt shows the chosen protocol as its caption.
    virtual void setCommProtCaption(const QString &caption) = 0;

    // A run has begun: both lists, Start, the main Exit and the help button are disabled for
    // the rest of the program's life.
    virtual void lockChoices() = 0;

    // The progress list List1.
    virtual void clearList() = 0;
    virtual void addListEntry(const QString &text) = 0;

    // The retry panel Frame1: its appearance (status line Label9 and picture), the caption of
    // its Start/Reset button Command4, the "please wait" notice Label14, and the panel itself,
    // shown at the window's top-left corner over the main area.
    virtual void setRetryAppearance(RetryAppearance appearance) = 0;
    virtual QString retryButtonCaption() const = 0;
    virtual void setRetryButtonCaption(const QString &caption) = 0;
    virtual void showPortNotice(bool shown) = 0;
    virtual void showRetryPanel() = 0;
    virtual void hideRetryPanel() = 0;
    // The success panel Frame2, at the window's top-left corner; nothing hides it again.
    virtual void showSuccessPanel() = 0;

    // A modal message with the attention title and the information icon; the error's detail
    // stands under the text, in the view's own language.
    virtual void showMessage(const QString &text, const SerialError &error) = 0;
};

} // namespace cid
