#include "widgets/FixedWindow.h"

#include "widgets/WindowLook.h"

#include <QEvent>
#include <QWidget>

namespace cid {

FixedWindow::FixedWindow(QWidget *window, std::function<void()> exit)
    : QObject(window), window_(window), exit_(std::move(exit))
{
    window->installEventFilter(this);
}

bool FixedWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Show && !centred_) {
        centred_ = true;
        centreOnScreen(window_);
    } else if (event->type() == QEvent::WindowStateChange &&
               (window_->windowState() & Qt::WindowMinimized)) {
        // A window manager that offers to minimise anyway: the window comes straight back.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    } else if (event->type() == QEvent::Close) {
        event->ignore(); // the window stays; leaving is the Exit button's work
        exit_();
        return true;
    }
    return false;
}

} // namespace cid
