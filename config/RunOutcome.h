#pragma once

#include <QString>

namespace cid {

// The retry panel (Frame1) in its three appearances: the plain retry; the request to reset the
// unit's settings that every second unsuccessful run makes; and the run after that request,
// in which no line answered, reporting the reset as done.
enum class RetryAppearance { Retry, ResetRequired, ResetDone };

// How a run ended, as the operator sees it: on the success panel (Frame2) or on the retry
// panel in one of its appearances. None before the first run ends.
enum class RunOutcome { None, Success, Retry, ResetRequired, ResetDone };

constexpr RunOutcome outcomeOf(RetryAppearance appearance)
{
    switch (appearance) {
    case RetryAppearance::ResetRequired:
        return RunOutcome::ResetRequired;
    case RetryAppearance::ResetDone:
        return RunOutcome::ResetDone;
    case RetryAppearance::Retry:
        break;
    }
    return RunOutcome::Retry;
}

// "success", "retry", "reset-required" or "reset-done", as the headless mode prints it.
inline QString outcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return QStringLiteral("success");
    case RunOutcome::ResetRequired:
        return QStringLiteral("reset-required");
    case RunOutcome::ResetDone:
        return QStringLiteral("reset-done");
    case RunOutcome::Retry:
        return QStringLiteral("retry");
    case RunOutcome::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace cid
