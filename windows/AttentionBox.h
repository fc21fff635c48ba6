#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace cid {

// The program's one kind of message: modal, titled "attention", the information icon and a
// single OK button. The detail, when given, stands under the text.
void showAttention(QWidget *parent, const QString &text, const QString &detail);

// Where a window's messages go: the attention box over the window, unless a sink is set (tests
// and tools collect them instead of waiting on a modal box).
class AttentionMessages {
public:
    using Sink = std::function<void(const QString &text, const QString &detail)>;

    explicit AttentionMessages(QWidget *window) : window_(window) {}

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // A modal message: returns once the operator has confirmed it.
    void show(const QString &text, const QString &detail) const;
    // The same message, not modal: it stays until confirmed, and a run underneath goes on.
    void notify(const QString &text, const QString &detail) const;

private:
    QWidget *window_;
    Sink sink_;
};

} // namespace cid
