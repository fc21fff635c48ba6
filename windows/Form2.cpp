#include "windows/Form2.h"

#include "config/PortErrorText.h"
#include "config/PortText.h"
#include "config/Texts.h"
#include "serial/UnitLine.h"
#include "ui_Form2.h"
#include "windows/FixedWindow.h"
#include "windows/Form1.h"
#include "windows/Module1.h"
#include "windows/WindowLook.h"

#include <QCoreApplication>
#include <QDir>

namespace cid {

Form2::Form2(SettingsFile settings, Form1Loader loadForm1, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Form2>()), settings_(std::move(settings)),
      loadForm1_(std::move(loadForm1)), exitHandler_([] { QCoreApplication::exit(0); })
{
    ui_->setupUi(this);
    applyWindowLook(this);
    new FixedWindow(this, [this] { Command2Click(); });
    ui_->Command1->setFocus(Qt::OtherFocusReason); // OK holds the focus when the dialog opens
    connect(ui_->Command1, &QPushButton::clicked, this, &Form2::Command1Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &Form2::Command2Click);
    // Enter in the port box presses OK, as in any dialog.
    connect(ui_->TPort, &QLineEdit::returnPressed, ui_->Command1, &QPushButton::click);

    portText_ = settings_.readPort();
    ui_->TPort->setText(portText_);
}

Form2::~Form2() = default;

bool Form2::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !activated_) {
        loadForm1_();
        activated_ = true;
    }
    return QWidget::event(event);
}

void Form2::Command1Click()
{
    const QString text = ui_->TPort->text();
    // A save that failed does not stop the dialog: the port is opened all the same. Where the
    // text could not go, and where it went instead, is told on standard error (the paths as
    // the settings show them).
    const SettingsFile::Saved saved = settings_.writePort(text);
    for (const QString &problem : saved.problems)
        qWarning("cid-setup: cannot store the port text in %s", problem.toUtf8().constData());
    if (!saved.problems.isEmpty() && saved.stored())
        qWarning("cid-setup: stored it in %s instead",
                 QDir::toNativeSeparators(saved.path).toUtf8().constData());
    else if (!saved.stored())
        qWarning("cid-setup: the port text was not stored");

    const auto number = portNumberFromText(text);
    if (number)
        Module1::PortNumber = *number; // a text out of range changes nothing more

    Form1 &form1 = loadForm1_();
    SerialLink &link = form1.controller().MSComm1();
    if (!number || !openUnitLine(link, Module1::PortNumber)) {
        messages_.show(texts::portDialogFailure(), persianDetail(portFailure(text, link)));
        return;
    }
    form1.show();
    hide();
    deleteLater();
}

void Form2::Command2Click()
{
    exitHandler_();
}

} // namespace cid
