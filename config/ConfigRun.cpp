// The configuration run and the retry after a reset.
#include "config/CommandCodes.h"
#include "config/ConfigController.h"
#include "config/LinkError.h"
#include "config/Texts.h"

#include <QScopeGuard>

namespace cid {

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

    lockChoices();
    startProgressList();

    SendProtCode();
    TimedWait(timings_.protocolWaitMs);
    int lineItems = reportReplies();
    const bool protocolAllApplied = state_.AllApplied;

    view_.addListEntry(texts::entrySettingBaudRate());
    SendBaudCode();
    TimedWait(timings_.baudWaitMs);
    uncount.dismiss();

    // Every second run asks for a reset; the next run then sends the window's initial choice.
    const RetryAppearance appearance =
        state_.AttemptCount == 2 ? requestReset() : RetryAppearance::Retry;

    lineItems += reportReplies();
    view_.addListEntry(texts::entryEnd());
    link_.setPortOpen(false);
    endOn(decide(lineItems, protocolAllApplied, appearance));
}

// No choice can change from here on; a list without a selection takes the initial one.
void ConfigController::lockChoices()
{
    view_.lockChoices();
    if (view_.baudIndex() < 0)
        selectBaudRate(DefaultBaudIndex);
    if (view_.protIndex() < 0)
        selectProtocol(DefaultProtIndex);
}

void ConfigController::startProgressList()
{
    view_.clearList();
    view_.addListEntry(texts::entryPleaseWait());
    view_.addListEntry(texts::entrySettingProtocol());
}

void ConfigController::TimedWait(int milliseconds)
{
    lost_.reset();
    switch (waiter_.wait(milliseconds)) {
    case Waiter::Result::Elapsed:
        return;
    case Waiter::Result::LinkLost:
        throw LinkError(*lost_);
    case Waiter::Result::Exiting:
        throw Ending{};
    }
}

// What the unit said during the wait, including what waits below the receive threshold,
// judged line by line.
int ConfigController::reportReplies()
{
    TakeWaitingInput();
    return ParseReplies();
}

// The operator's choice is saved and the initial one selected for the next run.
RetryAppearance ConfigController::requestReset()
{
    view_.setRetryButtonCaption(texts::command4Reset());
    state_.SavedProtIndex = view_.protIndex();
    state_.SavedBaudIndex = view_.baudIndex();
    selectProtocol(DefaultProtIndex);
    selectBaudRate(DefaultBaudIndex);
    state_.AttemptCount = 0;
    if (state_.ResetStage < 255)
        ++state_.ResetStage;
    return RetryAppearance::ResetRequired;
}

// Nobody answered (and after a reset request that is the reset done); or every confirmed line
// confirmed both codes and none refused either: success; or try again.
RunOutcome ConfigController::decide(int lineItems, bool protocolAllApplied,
                                    RetryAppearance appearance)
{
    if (lineItems == 0) {
        if (state_.ResetStage == 1 && state_.AttemptCount == 1) {
            view_.setRetryButtonCaption(texts::command4Start());
            appearance = RetryAppearance::ResetDone;
        }
    } else if (state_.ProtOkCount > 0 && state_.BaudOkCount == state_.ProtOkCount &&
               protocolAllApplied && state_.AllApplied) {
        return RunOutcome::Success;
    }
    appearance_ = appearance;
    view_.setRetryAppearance(appearance);
    return outcomeOf(appearance);
}

void ConfigController::endOn(RunOutcome outcome)
{
    outcome_ = outcome;
    if (outcome == RunOutcome::Success)
        view_.showSuccessPanel();
    else
        view_.showRetryPanel();
}

void ConfigController::showFailure(const SerialError &error)
{
    if (link_.PortOpen())
        link_.setPortOpen(false);
    view_.showPortNotice(false);
    endOn(outcomeOf(appearance_));
    view_.showMessage(texts::portRetryFailure(), error);
}

void ConfigController::trapFailures(const std::function<void()> &steps)
{
    try {
        steps();
    } catch (const Ending &) {
        // The program is ending: nothing more to show.
    } catch (const LinkError &error) {
        showFailure(error.error());
    } catch (const RangeError &error) {
        SerialError why;
        why.reason = QString::fromStdString(error.what());
        showFailure(why);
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
    if (view_.retryButtonCaption() == texts::command4Start() && state_.ResetStage != 0) {
        selectProtocol(state_.SavedProtIndex);
        selectBaudRate(state_.SavedBaudIndex);
    }
    view_.showPortNotice(true);
    if (!link_.setPortOpen(true)) {
        // The port stays out of reach: the notice stays with the message and the panel as it
        // was, until the operator presses a button again.
        view_.showMessage(texts::portRetryFailure(), link_.lastError());
        return;
    }
    trapFailures([this] {
        {
            retrying_ = true;
            const auto settled = qScopeGuard([this] { retrying_ = false; });
            TimedWait(timings_.retryWaitMs);
        }
        view_.showPortNotice(false);
        view_.hideRetryPanel();
        RunConfiguration();
    });
}

} // namespace cid
