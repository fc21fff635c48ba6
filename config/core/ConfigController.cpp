/*
 * Ties the serial link, the wait timer and the window's events to the configuration state.
 * Received text gathers in text1_, which SendProtCode empties before a new exchange and
 * ParseReplies judges after each wait. The send routines turn the selected list index into a
 * command character and repeat it; a failed write leaves them as a LinkError for the caller to
 * handle.
 */
#include "config/core/ConfigController.h"

#include "config/core/CommandCodes.h"
#include "config/core/LinkError.h"
#include "config/core/ReplyParser.h"
#include "config/core/Texts.h"

#include <QCoreApplication>

namespace cid {

ConfigController::ConfigController(Form1View &view)
    : view_(view), exitHandler_([] { QCoreApplication::exit(0); })
{
    // The controller is no QObject, so link_ serves as the context object and the connections end
    // with it.
    QObject::connect(&link_, &SerialLink::OnComm, &link_, [this] { OnComm(); });
    QObject::connect(&link_, &SerialLink::linkLost, &link_,
                     [this](const SerialError &error) { onLinkLost(error); });
    timerWait_.setSingleShot(true);
    timerWait_.setTimerType(Qt::PreciseTimer);
    timerWait_.setInterval(1000);
    QObject::connect(&timerWait_, &QTimer::timeout, &link_, [this] { TimerWaitTimer(); });
}

void ConfigController::Load()
{
    state_.ResetStage = 0;
    state_.AttemptCount = 0;
    for (state_.Idx = 1; state_.Idx <= 8; ++state_.Idx)
        state_.LineSeen[state_.Idx] = false;

    view_.clearBaudList();
    for (const QString &item : texts::baudItems())
        view_.addBaudItem(item);
    view_.selectBaud(texts::DefaultBaudIndex);

    for (const QString &item : texts::protItems())
        view_.addProtItem(item);
    view_.selectProt(texts::DefaultProtIndex); // raises CProtClick
}

void ConfigController::CProtClick()
{
    view_.setCommProtCaption(texts::commProtPrefix() + view_.protText());
}

void ConfigController::Command6Click()
{
    view_.clearList();
}

void ConfigController::ExitProgram()
{
    if (link_.PortOpen())
        link_.setPortOpen(false);
    // The waiting loop tests this flag once it has quit; TimedWait then throws Ending, so the
    // interrupted routine goes no further.
    exiting_ = true;
    exitHandler_();
    if (endWait_)
        endWait_(); // a routine waiting underneath ends there
}

} // namespace cid

namespace cid {

void ConfigController::OnComm()
{
    if (link_.CommEvent() == SerialLink::ComEvReceive)
        text1_ += link_.Input();
}

void ConfigController::send(char command)
{
    const QString text(QLatin1Char{command});
    for (state_.Idx = 1; state_.Idx <= CommandRepeats; ++state_.Idx) {
        // The first failed write ends the repeats, and Idx keeps its number.
        if (!link_.Output(text))
            throw LinkError(link_.lastError());
    }
}

void ConfigController::SendProtCode()
{
    text1_.clear();
    const int index = view_.protIndex();
    // Index 2 gives ProtCode 3 and the character '3'. An index must be selected; RunConfiguration
    // sees to that beforehand.
    state_.ProtCode = protCodeFor(index);
    send(protCommandFor(index));
}

void ConfigController::SendBaudCode()
{
    const int index = view_.baudIndex();
    // Index 0 sends 'D' (code 68) and stores 68 - 48 = 20.
    state_.BaudCode = baudCodeFor(index);
    send(baudCommandFor(index));
}

int ConfigController::ParseReplies()
{
    return parseReplies(state_, text1_, [this](const QString &item) { view_.addListEntry(item); });
}

void ConfigController::TakeWaitingInput()
{
    text1_ += link_.TakeWaiting();
}

} // namespace cid
