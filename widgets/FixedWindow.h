#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace cid {

// What both windows do on the desktop beyond their look: the first time a window shows it is
// centred on its screen, a close request
// from the system (the windows have no close box, but a window manager or Alt+F4 can still
// ask) acts as the window's Exit button, and a request to minimise is undone.
class FixedWindow : public QObject {
    Q_OBJECT
public:
    FixedWindow(QWidget *window, std::function<void()> exit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    std::function<void()> exit_;
    bool centred_ = false;
};

} // namespace cid
