#pragma once

#include <QString>

namespace cid {

// What the configuration logic needs of the main window: the operations on its controls,
// nothing more. Form1 implements it; logic tests use a plain recording implementation.
class Form1View {
public:
    // Controls that the logic enables, shows, hides or moves.
    enum class Control {
        CProt,
        C_Baud,
        Command1,
        Command5,
        CommProt,
        Image1,
        Image2,
        Label14,
        Frame1,
        Frame2,
    };

    virtual ~Form1View() = default;

    // The two drop-down lists. Selecting an index in CProt raises its Click, whoever selects.
    virtual void clearBaudList() = 0;
    virtual void addBaudItem(const QString &text) = 0;
    virtual void addProtItem(const QString &text) = 0;
    virtual int baudIndex() const = 0; // -1 when nothing is selected
    virtual int protIndex() const = 0;
    virtual void selectBaud(int index) = 0;
    virtual void selectProt(int index) = 0;
    virtual QString protText() const = 0; // the text of the selected protocol

    virtual void setCommProtCaption(const QString &caption) = 0;

    // The progress list List1.
    virtual void clearList() = 0;
    virtual void addListEntry(const QString &text) = 0;
    virtual int listCount() const = 0;

    // The colours the retry panel's status line takes.
    enum class StatusColour { ButtonText, Red };

    // The retry panel's status line and button.
    virtual void setLabel9(const QString &text, StatusColour colour) = 0;
    virtual QString command4Caption() const = 0;
    virtual void setCommand4Caption(const QString &caption) = 0;

    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setShown(Control control, bool shown) = 0;
    virtual bool isShown(Control control) const = 0;
    virtual void moveTo(Control control, int left, int top) = 0;

    // A modal message with the attention title and the information icon.
    virtual void showMessage(const QString &text, const QString &detail) = 0;
};

} // namespace cid
