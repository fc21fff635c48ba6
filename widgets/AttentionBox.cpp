/*
 * Shows a right-to-left message box and waits for it, unless a sink is set to take the text and
 * detail instead.
 */
#include "widgets/AttentionBox.h"

#include "config/core/Texts.h"

#include <QMessageBox>

namespace cid {

void showAttention(QWidget *parent, const QString &text, const QString &detail)
{
    // NoButton, because the one button is added below with its own caption.
    QMessageBox box(QMessageBox::Information, texts::attentionTitle(), text, QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("AttentionBox"));
    box.setLayoutDirection(Qt::RightToLeft);
    box.setDefaultButton(box.addButton(texts::okCaption(), QMessageBox::AcceptRole));
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Blocks until the box closes, so it can live on the stack.
    box.exec();
}

void AttentionMessages::show(const QString &text, const QString &detail) const
{
    if (sink_)
        sink_(text, detail);
    else
        showAttention(window_, text, detail);
}

} // namespace cid
