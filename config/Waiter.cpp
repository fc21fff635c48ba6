/*
 * Runs timed waits in local event loops, so a routine can pause while events are still handled.
 * wait() arms the one shared timer and spins its loop; the timer slot or interrupt() changes a
 * flag and quits the loop, and wait() turns the flags into its result.
 */
#include "config/Waiter.h"

#include <QEventLoop>

namespace cid {

Waiter::Waiter(Flag &waiting, QObject *parent) : QObject(parent), waiting_(waiting)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &Waiter::Timer_WaitTimer);
}

Waiter::Result Waiter::wait(int milliseconds)
{
    if (exiting_)
        return Result::Exiting;
    linkLost_ = false;
    waiting_ = true;
    milliseconds_ = milliseconds;
    clock_.start();
    timer_.setInterval(milliseconds);
    timer_.start();

    QEventLoop loop;
    loops_.push_back(&loop);
    // The flags decide the end: a loop that quits with none of them changed is entered again.
    while (waiting_ && !exiting_ && !linkLost_)
        loop.exec();
    loops_.pop_back();

    if (exiting_)
        return Result::Exiting;
    if (linkLost_) {
        linkLost_ = false;
        timer_.stop();
        waiting_ = false;
        return Result::LinkLost;
    }
    return Result::Elapsed;
}

void Waiter::Timer_WaitTimer()
{
    // A precise timer may still wake a hair early: then the rest is waited too.
    const qint64 left = milliseconds_ - clock_.elapsed();
    if (left > 0) {
        // With 3000 ms asked and 2999 elapsed, left is 1 and the timer runs 1 ms more.
        timer_.start(int(left));
        return;
    }
    waiting_ = false;
    timer_.stop();
    quitLoops();
}

void Waiter::interrupt(Result why)
{
    if (why == Result::Exiting) {
        exiting_ = true;
        timer_.stop();
        waiting_ = false;
        // An outer wait can return only after the inner ones, so every loop must quit.
        for (QEventLoop *loop : loops_)
            loop->quit();
        return;
    }
    if (why == Result::LinkLost && isWaiting()) {
        linkLost_ = true;
        quitLoops();
    }
}

void Waiter::quitLoops()
{
    if (!loops_.empty())
        loops_.back()->quit();
}

} // namespace cid
