#include "ConfigController.h"

#include "Texts.h"

#include <QCoreApplication>

namespace cid {

ConfigController::ConfigController(Form1View &view)
    : view_(view), exitHandler_([] { QCoreApplication::exit(0); })
{}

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
    exiting_ = true;
    exitHandler_();
}

} // namespace cid
