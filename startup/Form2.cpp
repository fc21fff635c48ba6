/*
 * Asks for a serial port and hands over to the main window once that port opens. The port text is
 * read at construction, stored again on OK, turned into a number and used to open the main
 * window's link. A failure at either of the last two steps is reported and leaves the dialog up
 * for another try.
 */
#include "startup/Form2.h"

#include "config/core/PortText.h"
#include "config/core/Texts.h"
#include "config/window/Form1.h"
#include "serial/UnitLine.h"
#include "startup/Module1.h"
#include "ui_Form2.h"
#include "widgets/AttentionBox.h"
#include "widgets/WindowLook.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace cid {

Form2::Form2(SettingsFile settings, Form1Loader loadForm1, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Form2>()), settings_(std::move(settings)),
      loadForm1_(std::move(loadForm1)), exitHandler_([] { QCoreApplication::exit(0); })
{
    ui_->setupUi(this);
    applyWindowLook(this);
    connect(ui_->Command1, &QPushButton::clicked, this, &Form2::Command1Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &Form2::Command2Click);

    // Load
    activated_ = false;
    portText_ = settings_.readPort();
    ui_->TPort->setText(portText_);
}

Form2::~Form2() = default;

bool Form2::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // The flag is set after the loader returns, so an activation arriving while it runs would
        // call it again.
        loadForm1_();
        activated_ = true;
    }
    return QWidget::event(event);
}

void Form2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
        ui_->Command1->setFocus(Qt::OtherFocusReason);
    }
}

void Form2::closeEvent(QCloseEvent *event)
{
    // No close box: a close request from the system leaves like the Exit button.
    event->ignore();
    Command2Click();
}

void Form2::fail(const QString &detail)
{
    const QString text = texts::portDialogFailure();
    if (messageSink_)
        messageSink_(text, detail);
    else
        showAttention(this, text, detail);
}

void Form2::Command1Click()
{
    const QString text = ui_->TPort->text();
    // Stored before the check, so even text refused as a port number is written.
    settings_.writePort(text); // a file that cannot be written goes unnoticed

    const auto number = portNumberFromText(text);
    if (!number) {
        fail(notAPortNumber(text));
        return;
    }
    // Keeps the new number even when opening the port then fails.
    Module1::PortNumber = *number;

    Form1 &form1 = loadForm1_();
    SerialLink &link = form1.controller().MSComm1();
    if (!openUnitLine(link, Module1::PortNumber)) {
        fail(link.lastError().detail());
        return;
    }
    form1.show();
    hide();
    // Deferred because this can run inside the click signal of a button the dialog owns, which
    // must outlive the call.
    deleteLater();
}

void Form2::Command2Click()
{
    exitHandler_();
}

} // namespace cid
