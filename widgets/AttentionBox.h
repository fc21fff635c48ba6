#pragma once

#include <QString>

class QWidget;

namespace cid {

// The program's one kind of message: modal, titled "attention", the information icon and a
// single OK button. The detail, when given, stands under the text.
void showAttention(QWidget *parent, const QString &text, const QString &detail);

} // namespace cid
