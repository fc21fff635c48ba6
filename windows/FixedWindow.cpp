#include "windows/FixedWindow.h"

#include "windows/WindowLook.h"

#include <QEvent>
#include <QWidget>

namespace cid {

namespace {
constexpr Qt::WindowStates ForeignStates =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
} // namespace

FixedWindow::FixedWindow(QWidget *window, std::function<void()> exit)
    : QObject(window), window_(window), exit_(std::move(exit))
{
    window->installEventFilter(this);
    // The window manager's frame is known a few milliseconds after the window is on the screen,
    // and no event says when; and a window manager may still place the window itself after the
    // window's own move (its placement and the move cross). So every 20 ms the frame is put back
    // in the middle whenever it is elsewhere; once the frame is known and has stayed in the
    // middle for a fifth of a second, the window is the operator's to move. The watch ends after
    // three seconds once a frame has been seen; a window manager on a loaded machine can take
    // longer than that to frame a window at all, so until it does the watch goes on for up to
    // ten (a desktop that never frames windows).
    frameWatch_.setInterval(20);
    connect(&frameWatch_, &QTimer::timeout, this, [this] {
        const bool framed = !frameAround(window_).isNull();
        framedOnce_ = framedOnce_ || framed;
        if (centreOnScreen(window_))
            framedAndCentred_ = 0;
        else if (framed)
            ++framedAndCentred_;
        ++frameChecks_;
        if (framedAndCentred_ == 10 || (frameChecks_ >= 150 && framedOnce_) || frameChecks_ == 500)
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

bool FixedWindow::mayTakeSizeBack()
{
    // A window manager that insists on its own size (a tiling one) would answer every take-back
    // with its size again: three tries a second, then the window lets it be.
    if (!takeBackClock_.isValid() || takeBackClock_.elapsed() > 1000) {
        takeBackClock_.start();
        takeBacks_ = 0;
    }
    return ++takeBacks_ <= 3;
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
               (window_->windowState() & ForeignStates)) {
        // A window manager that offers to minimise, maximise or fill the screen anyway (or
        // another program that asks it to): the window comes straight back as it was.
        window_->setWindowState(window_->windowState() & ~ForeignStates);
    } else if (event->type() == QEvent::Resize && resizedByOthers() && mayTakeSizeBack()) {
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
