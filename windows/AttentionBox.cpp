#include "windows/AttentionBox.h"

#include "config/Texts.h"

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
