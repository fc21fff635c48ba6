// The configuration run, the retry after a reset and the timed wait they share.
#include "config/core/ConfigController.h"

#include "config/core/LinkError.h"
#include "config/core/Texts.h"

#include <QEventLoop>
#include <QScopeGuard>

namespace cid {

namespace {

using Control = Form1View::Control;
using Colour = Form1View::StatusColour;

} // namespace

void ConfigController::TimerWaitTimer()
{
    // A precise timer may still wake a hair early: then the rest is waited too.
    const qint64 left = waitMs_ - waitClock_.elapsed();
    if (left > 0) {
        timerWait_.start(int(left));
        return;
    }
    state_.Waiting = false;
    timerWait_.stop();
    if (endWait_)
        endWait_();
}

void ConfigController::TimedWait(int milliseconds)
{
    lost_.reset();
    state_.Waiting = true;
    waitMs_ = milliseconds;
    waitClock_.start();
    timerWait_.setInterval(milliseconds);
    timerWait_.start();

    QEventLoop loop;
    auto previous = std::exchange(endWait_, [&loop] { loop.quit(); });
    while (state_.Waiting && !exiting_ && !lost_)
        loop.exec();
    endWait_ = std::move(previous);

    if (exiting_)
        throw Ending{};
    if (lost_) {
        timerWait_.stop();
        state_.Waiting = false;
        throw LinkError(*lost_);
    }
}

void ConfigController::onLinkLost(const SerialError &error)
{
    if (!state_.Waiting)
        return; // the next write finds the port closed and fails there
    lost_ = error;
    if (endWait_)
        endWait_();
}

void ConfigController::RunConfiguration()
{
    ++state_.AttemptCount;
    state_.ProtOkCount = 0;
    state_.BaudOkCount = 0;
    // A run that fails before it has heard both answers does not count as an attempt.
    auto uncount = qScopeGuard([this] {
        if (state_.AttemptCount > 0)
            --state_.AttemptCount;
    });

    for (Control control :
         {Control::CProt, Control::C_Baud, Control::Command1, Control::Command5, Control::CommProt})
        view_.setEnabled(control, false);
    if (view_.baudIndex() < 0)
        view_.selectBaud(texts::DefaultBaudIndex);
    if (view_.protIndex() < 0)
        view_.selectProt(texts::DefaultProtIndex);

    view_.clearList();
    view_.addListEntry(texts::entryPleaseWait());
    view_.addListEntry(texts::entrySettingProtocol());
    SendProtCode();
    TimedWait(timings_.protocolWaitMs);
    TakeWaitingInput();
    int lineItems = ParseReplies();
    const bool protocolAllApplied = state_.AllApplied;

    view_.addListEntry(texts::entrySettingBaudRate());
    SendBaudCode();
    TimedWait(timings_.baudWaitMs);

    // The retry appearance, prepared while the panel is hidden.
    view_.setLabel9(texts::statusRetry(), Colour::ButtonText);
    view_.setShown(Control::Image1, false);
    view_.setShown(Control::Image2, false);
    uncount.dismiss();
    if (state_.AttemptCount == 2) {
        // Every second run asks for a reset; the next run sends the window's initial choice.
        view_.setCommand4Caption(texts::command4Reset());
        view_.setShown(Control::Image1, true);
        view_.setLabel9(texts::statusResetRequired(), Colour::Red);
        state_.SavedProtIndex = view_.protIndex();
        state_.SavedBaudIndex = view_.baudIndex();
        view_.selectProt(texts::DefaultProtIndex);
        view_.selectBaud(texts::DefaultBaudIndex);
        state_.AttemptCount = 0;
        if (state_.ResetStage < 255)
            ++state_.ResetStage;
    }
    view_.moveTo(Control::Frame1, 0, 0);

    TakeWaitingInput();
    lineItems += ParseReplies();
    view_.addListEntry(texts::entryEnd());
    link_.setPortOpen(false);

    // The decision: nobody answered; or every confirmed line confirmed both and none
    // refused either; or try again.
    if (lineItems == 0) {
        if (state_.ResetStage == 1 && state_.AttemptCount == 1) {
            view_.setShown(Control::Image2, true);
            view_.setLabel9(texts::statusResetDone(), Colour::Red);
            view_.setCommand4Caption(texts::command4Start());
        }
        view_.setShown(Control::Frame1, true);
    } else if (state_.ProtOkCount > 0 && state_.BaudOkCount == state_.ProtOkCount &&
               protocolAllApplied && state_.AllApplied) {
        view_.moveTo(Control::Frame2, 0, 0);
        view_.setShown(Control::Frame2, true);
    } else {
        view_.setShown(Control::Frame1, true);
    }
}

void ConfigController::showFailure(const QString &detail)
{
    if (link_.PortOpen())
        link_.setPortOpen(false);
    state_.Waiting = false;
    timerWait_.stop();
    view_.setShown(Control::Label14, false);
    view_.moveTo(Control::Frame1, 0, 0);
    view_.setShown(Control::Frame1, true);
    view_.showMessage(texts::portRetryFailure(), detail);
}

void ConfigController::trapFailures(const std::function<void()> &steps)
{
    try {
        steps();
    } catch (const Ending &) {
        // The program is ending: nothing more to show.
    } catch (const LinkError &error) {
        showFailure(error.error().detail());
    } catch (const RangeError &error) {
        showFailure(QString::fromStdString(error.what()));
    }
}

void ConfigController::Command1Click()
{
    trapFailures([this] { RunConfiguration(); });
}

void ConfigController::RetryAfterReset()
{
    if (retrying_)
        return; // pressed again while the port settles
    if (view_.command4Caption() == texts::command4Start() && state_.ResetStage != 0) {
        view_.selectProt(state_.SavedProtIndex);
        view_.selectBaud(state_.SavedBaudIndex);
    }
    trapFailures([this] {
        view_.setShown(Control::Label14, true);
        if (!link_.setPortOpen(true))
            throw LinkError(link_.lastError());
        {
            retrying_ = true;
            const auto settled = qScopeGuard([this] { retrying_ = false; });
            TimedWait(timings_.retryWaitMs);
        }
        view_.setShown(Control::Label14, false);
        view_.setShown(Control::Frame1, false);
        RunConfiguration();
    });
}

} // namespace cid
