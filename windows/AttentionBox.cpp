#include "windows/AttentionBox.h"

#include "config/Texts.h"

#include <QLabel>
#include <QMessageBox>

#include <memory>

namespace cid {

namespace {

QMessageBox *attentionBox(QWidget *parent, const QString &text, const QString &detail)
{
    auto *box = new QMessageBox(QMessageBox::Information, texts::attentionTitle(), text,
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("AttentionBox"));
    box->setLayoutDirection(Qt::RightToLeft);
    box->setDefaultButton(box->addButton(texts::okCaption(), QMessageBox::AcceptRole));
    if (!detail.isEmpty()) {
        box->setInformativeText(detail);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Plain text, always: a text from outside that looks like markup ("<img src=...>" typed as
    // the port) is shown as it reads, never drawn or followed as a link.
    box->setTextFormat(Qt::PlainText);
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

void showAttention(QWidget *parent, const QString &text, const QString &detail)
{
    const std::unique_ptr<QMessageBox> box(attentionBox(parent, text, detail));
    box->exec();
}

void AttentionMessages::show(const QString &text, const QString &detail) const
{
    if (sink_)
        sink_(text, detail);
    else
        showAttention(window_, text, detail);
}

void AttentionMessages::notify(const QString &text, const QString &detail) const
{
    if (sink_) {
        sink_(text, detail);
        return;
    }
    QMessageBox *box = attentionBox(window_, text, detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace cid
