/*
 * Puts the configuration logic on screen: widget signals go to the controller, and the controller
 * answers through the Form1View methods, which act on the widgets built from the .ui file. The
 * constructor sets up the widgets, then the controller, then the connections, and runs Load last
 * because Load already uses all three. Calls that name a Control find their widget through
 * widgetFor.
 */
#include "config/window/Form1.h"

#include "ui_Form1.h"
#include "widgets/AttentionBox.h"
#include "widgets/WindowLook.h"

#include <QCloseEvent>
#include <QPixmap>

namespace cid {

Form1::Form1(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::Form1>())
{
    ui_->setupUi(this);
    applyWindowLook(this);
    ui_->Image1->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/reset-required.png")));
    ui_->Image2->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/reset-done.png")));
    ui_->Image3->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/success.png")));
    controller_ = std::make_unique<ConfigController>(*this);

    // Load's first addProtItem into an empty list selects item 0 and so raises this signal;
    // controller_ must be set by then.
    connect(ui_->CProt, &QComboBox::currentIndexChanged, this,
            [this] { controller_->CProtClick(); });
    connect(ui_->Command6, &QPushButton::clicked, this, [this] { controller_->Command6Click(); });
    connect(ui_->Command1, &QPushButton::clicked, this, [this] { controller_->Command1Click(); });
    connect(ui_->Command4, &QPushButton::clicked, this, [this] { controller_->RetryAfterReset(); });
    for (QPushButton *exit : {ui_->Command5, ui_->Command7, ui_->Command8})
        connect(exit, &QPushButton::clicked, this, [this] { controller_->ExitProgram(); });

    controller_->Load();
}

Form1::~Form1() = default;

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can come again, for example after a hide, and must not move a window the
    // operator has placed.
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The window has no close box; a close request from the system leaves like Exit does.
    event->ignore();
    // The ignored event leaves the window open; the controller closes the port and its exit
    // handler ends the program.
    controller_->ExitProgram();
}

// The callers use the result without a null check, so a new Control value needs its own case here.
QWidget *Form1::widgetFor(Control control) const
{
    switch (control) {
    case Control::CProt:
        return ui_->CProt;
    case Control::C_Baud:
        return ui_->C_Baud;
    case Control::Command1:
        return ui_->Command1;
    case Control::Command5:
        return ui_->Command5;
    case Control::CommProt:
        return ui_->CommProt;
    case Control::Image1:
        return ui_->Image1;
    case Control::Image2:
        return ui_->Image2;
    case Control::Label14:
        return ui_->Label14;
    case Control::Frame1:
        return ui_->Frame1;
    case Control::Frame2:
        return ui_->Frame2;
    }
    return nullptr;
}

void Form1::clearBaudList()
{
    ui_->C_Baud->clear();
}

void Form1::addBaudItem(const QString &text)
{
    ui_->C_Baud->addItem(text);
}

void Form1::addProtItem(const QString &text)
{
    ui_->CProt->addItem(text);
}

int Form1::baudIndex() const
{
    return ui_->C_Baud->currentIndex();
}

int Form1::protIndex() const
{
    return ui_->CProt->currentIndex();
}

void Form1::selectBaud(int index)
{
    ui_->C_Baud->setCurrentIndex(index);
}

void Form1::selectProt(int index)
{
    // Selecting raises the list's Click even when the index does not change.
    if (ui_->CProt->currentIndex() == index)
        controller_->CProtClick();
    else
        ui_->CProt->setCurrentIndex(index);
}

QString Form1::protText() const
{
    return ui_->CProt->currentText();
}

void Form1::setCommProtCaption(const QString &caption)
{
    ui_->CommProt->setText(caption);
}

void Form1::clearList()
{
    ui_->List1->clear();
}

void Form1::addListEntry(const QString &text)
{
    ui_->List1->addItem(text);
}

int Form1::listCount() const
{
    return ui_->List1->count();
}

void Form1::setLabel9(const QString &text, StatusColour colour)
{
    ui_->Label9->setText(text);
    // The palette colour undoes an earlier red, since the style sheet stays on the label until it
    // is replaced.
    ui_->Label9->setStyleSheet(colour == StatusColour::Red
                                   ? QStringLiteral("color: rgb(255, 0, 0);")
                                   : QStringLiteral("color: palette(button-text);"));
    // Must follow setText, as the new text is the one to fit.
    fitLabelToText(ui_->Label9);
}

QString Form1::command4Caption() const
{
    // RetryAfterReset compares this text with command4Start() to decide whether to restore the
    // saved choice, so the caption acts as state and not just as display.
    return ui_->Command4->text();
}

void Form1::setCommand4Caption(const QString &caption)
{
    ui_->Command4->setText(caption);
}

void Form1::setEnabled(Control control, bool enabled)
{
    widgetFor(control)->setEnabled(enabled);
}

void Form1::setShown(Control control, bool shown)
{
    widgetFor(control)->setVisible(shown);
}

bool Form1::isShown(Control control) const
{
    // isHidden tells the widget's own setting. isVisible would also be false while the window
    // itself is not shown, even after setShown(control, true).
    return !widgetFor(control)->isHidden();
}

void Form1::moveTo(Control control, int left, int top)
{
    // The position is relative to the parent widget, so 0, 0 is the parent's top left corner.
    widgetFor(control)->move(left, top);
}

void Form1::showMessage(const QString &text, const QString &detail)
{
    // An empty sink tests false, and then the message box appears over this window.
    if (messageSink_)
        messageSink_(text, detail);
    else
        showAttention(this, text, detail);
}

} // namespace cid
