#pragma once

#include "config/CheckedTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class QEventLoop;

namespace cid {

// The timed wait of the main window, built on its one-shot timer Timer_Wait. While a routine
// waits, the window's events keep flowing (received text, the operator's clicks, the timer's
// own event), so the window never blocks; the routine goes on only when the wait is over. The
// window's Waiting flag is true exactly while a wait runs.
//
// No exception crosses Qt's event dispatch, which does not carry one: the slots that run inside
// a wait (this timer's, the link's received text and its loss, the operator's clicks, the
// termination signals) never throw. The waiting routine learns from wait()'s result why the
// wait ended, and throws, when it must, in its own frames once the loop has returned; the
// handler that started it catches all of it (ConfigController::trapFailures).
class Waiter : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Elapsed,  // the whole time has passed (never less)
        LinkLost, // the serial link went away meanwhile
        Exiting,  // the program is ending: the waiting routine must not go on
    };

    explicit Waiter(Flag &waiting, QObject *parent = nullptr);

    // Waits this many milliseconds while the events flow.
    Result wait(int milliseconds);
    bool isWaiting() const { return !loops_.empty(); }

    // Ends the wait under way early. Exiting ends every wait under way and every later one at
    // once; LinkLost ends the one under way only.
    void interrupt(Result why);

private:
    void Timer_WaitTimer();
    void quitLoops();

    Flag &waiting_;
    QTimer timer_; // Timer_Wait: one-shot, precise, enabled only by a wait
    QElapsedTimer clock_;
    int milliseconds_ = 0;
    std::vector<QEventLoop *> loops_; // the waits under way, innermost last
    bool linkLost_ = false;
    bool exiting_ = false;
};

} // namespace cid
