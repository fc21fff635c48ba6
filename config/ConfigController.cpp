#include "config/ConfigController.h"

#include "config/CommandCodes.h"
#include "config/LinkError.h"
#include "config/ReplyParser.h"
#include "config/Texts.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace cid {

ConfigController::ConfigController(Form1View &view, QObject *parent)
    : QObject(parent), view_(view), waiter_(state_.Waiting),
      exitHandler_([this] { QCoreApplication::exit(exitStatus_); })
{
    connect(&link_, &SerialLink::OnComm, this, &ConfigController::OnComm);
    connect(&link_, &SerialLink::linkLost, this, [this](const SerialError &error) {
        if (!waiter_.isWaiting())
            return; // the next write finds the port closed and fails there
        lost_ = error;
        waiter_.interrupt(Waiter::Result::LinkLost);
    });
}

void ConfigController::selectProtocol(int index)
{
    view_.selectProt(index);
    CProtClick();
}

void ConfigController::selectBaudRate(int index)
{
    view_.selectBaud(index);
}

void ConfigController::Load()
{
    state_.ResetStage = 0;
    state_.AttemptCount = 0;
    for (state_.Idx = 1; state_.Idx <= 8; ++state_.Idx)
        state_.LineSeen[state_.Idx] = false;

    view_.fillBaudList(baudRateTexts());
    selectBaudRate(DefaultBaudIndex);
    view_.addProtItems(texts::protItems());
    selectProtocol(DefaultProtIndex);
}

void ConfigController::CProtClick()
{
    view_.setCommProtCaption(texts::commProtPrefix() + view_.protText());
}

void ConfigController::Command6Click()
{
    view_.clearList();
}

void ConfigController::ExitProgram(int status)
{
    if (link_.PortOpen())
        link_.setPortOpen(false);
    exitStatus_ = status;
    exitHandler_();
    waiter_.interrupt(Waiter::Result::Exiting); // a routine waiting underneath ends there
}

void ConfigController::OnComm()
{
    if (link_.CommEvent() == SerialLink::ComEvReceive)
        receive(link_.Input());
}

void ConfigController::receive(const QString &text)
{
    if (text.size() >= ReceiveBufferLimit) {
        text1_ = text.last(ReceiveBufferLimit);
        return;
    }
    const qsizetype over = text1_.size() + text.size() - ReceiveBufferLimit;
    if (over > 0)
        text1_.remove(0, over);
    text1_ += text;
}

void ConfigController::send(char command)
{
    const QString text(QLatin1Char{command});
    for (state_.Idx = 1; state_.Idx <= CommandRepeats; ++state_.Idx) {
        if (!link_.Output(text))
            throw LinkError(link_.lastError());
    }
}

void ConfigController::SendProtCode()
{
    text1_.clear();
    const int index = view_.protIndex();
    state_.ProtCode = protCodeFor(index);
    send(protCommandFor(index));
}

void ConfigController::SendBaudCode()
{
    const int index = view_.baudIndex();
    state_.BaudCode = baudCodeFor(index);
    send(baudCommandFor(index));
}

int ConfigController::ParseReplies()
{
    return parseReplies(state_, text1_, [this](const QString &item) { view_.addListEntry(item); });
}

void ConfigController::takeWaitingInput()
{
    receive(link_.takeWaiting());
}

// ---- The configuration run and the retry after a reset ---------------------------------------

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
    timedWait(timings_.protocolWaitMs);
    int lineItems = reportReplies();
    const bool protocolAllApplied = state_.AllApplied;

    view_.addListEntry(texts::entrySettingBaudRate());
    SendBaudCode();
    timedWait(timings_.baudWaitMs);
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

void ConfigController::timedWait(int milliseconds)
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
    takeWaitingInput();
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
            timedWait(timings_.retryWaitMs);
        }
        view_.showPortNotice(false);
        view_.hideRetryPanel();
        RunConfiguration();
    });
}

} // namespace cid
