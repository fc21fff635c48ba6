#include "windows/Form1.h"

#include "config/PortErrorText.h"
#include "config/Texts.h"
#include "ui_Form1.h"
#include "windows/FixedWindow.h"
#include "windows/WindowLook.h"

namespace cid {

Form1::Form1(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::Form1>())
{
    ui_->setupUi(this);
    applyWindowLook(this);
    // One line of text a row, as a label's line (195 twips), so a whole run fits the list.
    ui_->List1->setStyleSheet(ui_->List1->styleSheet() +
                              QStringLiteral(" QListWidget::item { height: 13px; }"));
    ui_->Image1->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/reset-required.png")));
    ui_->Image2->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/reset-done.png")));
    ui_->Image3->setPixmap(loadPicture(QStringLiteral(":/cid/pictures/success.png")));
    controller_ = std::make_unique<ConfigController>(*this);
    // A close request from the system does what an Exit button the operator can press does:
    // during a run, while every Exit is disabled or hidden, nothing.
    new FixedWindow(this, [this] {
        for (const QPushButton *exit : {ui_->Command5, ui_->Command7, ui_->Command8}) {
            if (exit->isEnabled() && exit->isVisibleTo(this)) {
                controller_->ExitProgram();
                return;
            }
        }
    });

    // The operator's choice of a protocol (mouse, keys or wheel); a choice made by code raises
    // the same Click through the controller.
    connect(ui_->CProt, &QComboBox::activated, this, [this] { controller_->CProtClick(); });
    connect(ui_->Command6, &QPushButton::clicked, this, [this] { controller_->Command6Click(); });
    connect(ui_->Command1, &QPushButton::clicked, this, [this] { controller_->Command1Click(); });
    connect(ui_->Command4, &QPushButton::clicked, this, [this] { controller_->RetryAfterReset(); });
    for (QPushButton *exit : {ui_->Command5, ui_->Command7, ui_->Command8})
        connect(exit, &QPushButton::clicked, this, [this] { controller_->ExitProgram(); });

    controller_->Load();
}

Form1::~Form1() = default;

void Form1::fillBaudList(const QStringList &items)
{
    ui_->C_Baud->clear();
    ui_->C_Baud->addItems(items);
}

void Form1::addProtItems(const QStringList &items)
{
    ui_->CProt->addItems(items);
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

void Form1::lockChoices()
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui_->CProt, ui_->C_Baud, ui_->Command1,
                                                             ui_->Command5, ui_->CommProt})
        control->setEnabled(false);
}

void Form1::clearList()
{
    ui_->List1->clear();
}

void Form1::addListEntry(const QString &text)
{
    ui_->List1->addItem(text);
    ui_->List1->scrollToBottom(); // the operator sees each report as it comes
}

void Form1::setRetryAppearance(RetryAppearance appearance)
{
    // The status line reads on into the next label in the plain appearance; the two others
    // are warnings in red, each with its picture.
    const bool plain = appearance == RetryAppearance::Retry;
    ui_->Label9->setText(texts::statusText(appearance));
    ui_->Label9->setStyleSheet(plain ? QStringLiteral("color: palette(button-text);")
                                     : QStringLiteral("color: rgb(255, 0, 0);"));
    fitLabelToText(ui_->Label9);
    ui_->Image1->setVisible(appearance == RetryAppearance::ResetRequired);
    ui_->Image2->setVisible(appearance == RetryAppearance::ResetDone);
}

QString Form1::retryButtonCaption() const
{
    return ui_->Command4->text();
}

void Form1::setRetryButtonCaption(const QString &caption)
{
    ui_->Command4->setText(caption);
}

void Form1::showPortNotice(bool shown)
{
    ui_->Label14->setVisible(shown);
}

void Form1::showRetryPanel()
{
    ui_->Frame1->move(0, 0);
    ui_->Frame1->show();
    ui_->Command4->setFocus(); // not the clear-list button hidden under the panel
}

void Form1::hideRetryPanel()
{
    ui_->Frame1->hide();
}

void Form1::showSuccessPanel()
{
    ui_->Frame2->move(0, 0);
    ui_->Frame2->show();
    ui_->Command8->setFocus();
}

void Form1::showMessage(const QString &text, const SerialError &error)
{
    messages_.show(text, persianDetail(error));
}

} // namespace cid
