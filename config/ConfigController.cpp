#include "config/ConfigController.h"

#include "config/CommandCodes.h"
#include "config/LinkError.h"
#include "config/ReplyParser.h"
#include "config/Texts.h"

#include <QCoreApplication>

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

void ConfigController::TakeWaitingInput()
{
    receive(link_.TakeWaiting());
}

} // namespace cid
