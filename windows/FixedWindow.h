#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace cid {

// What both windows do on the desktop beyond their look: the first time a window shows it is
// centred on its screen, and kept there, frame and all, until the window manager has put its
// frame around it (the frame's size is only known then) and left it in place; a close request from
// the system (the windows ask for no close box, but a window manager or Alt+F4 can still ask) acts
// as the window's Exit button, and a request to minimise, maximise, fill the screen or resize is
// undone.
class FixedWindow : public QObject {
    Q_OBJECT
public:
    FixedWindow(QWidget *window, std::function<void()> exit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool resizedByOthers() const;
    bool mayTakeSizeBack();

    QWidget *window_;
    std::function<void()> exit_;
    bool centred_ = false;
    QTimer frameWatch_;
    int frameChecks_ = 0;
    int framedAndCentred_ = 0; // checks in a row that found the frame known and in the middle
    QElapsedTimer takeBackClock_;
    int takeBacks_ = 0;
};

} // namespace cid
