#include "widgets/FixedWindow.h"

#include "widgets/WindowLook.h"

#include <QEvent>
#include <QWidget>

namespace cid {

FixedWindow::FixedWindow(QWidget *window, std::function<void()> exit)
    : QObject(window), window_(window), exit_(std::move(exit))
{
    window->installEventFilter(this);
    // The window manager's frame is known a few milliseconds after the window is on the screen,
    // and no event says when: look for it every 20 ms for a second, then re-centre once.
    frameWatch_.setInterval(20);
    connect(&frameWatch_, &QTimer::timeout, this, [this] {
        const bool framed = window_->frameGeometry().size() != window_->size();
        if (framed)
            centreOnScreen(window_);
        if (framed || ++frameChecks_ == 50)
            frameWatch_.stop();
    });
}

bool FixedWindow::resizedByOthers() const
{
    // A pixel or two is rounding at a fractional scale, not a request: left alone, so the
    // window and the system never take turns at it.
    const QSize own = window_->minimumSize();
    const QSize now = window_->size();
    return own == window_->maximumSize() &&
           (qAbs(now.width() - own.width()) > 2 || qAbs(now.height() - own.height()) > 2);
}

bool FixedWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Show && !centred_) {
        centred_ = true;
        centreOnScreen(window_);
        frameWatch_.start();
    } else if (event->type() == QEvent::WindowStateChange &&
               (window_->windowState() & Qt::WindowMinimized)) {
        // A window manager that offers to minimise anyway: the window comes straight back.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    } else if (event->type() == QEvent::Resize && resizedByOthers()) {
        // A window manager that lets another program resize the window anyway: the window takes
        // its own size back (the layout is fixed; nothing would fill the new room).
        window_->resize(window_->minimumSize());
    } else if (event->type() == QEvent::Close) {
        event->ignore(); // the window stays; leaving is the Exit button's work
        exit_();
        return true;
    }
    return false;
}

} // namespace cid
