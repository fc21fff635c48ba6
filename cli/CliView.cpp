/*
 * Prints what the run shows as plain lines: list entries and panels to out_, messages to err_.
 * Both panels go through printPanel, which takes the texts from the window's layout and puts in
 * the status and button caption that the run has set.
 */
#include "cli/CliView.h"

#include "cli/PanelTexts.h"
#include "config/PortErrorText.h"
#include "config/Texts.h"

namespace cid {

CliView::CliView(std::FILE *out, std::FILE *err, bool outClosed)
    : out_(out), err_(err), command4_(texts::command4Start()), output_(out, outClosed)
{}

void CliView::line(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    // Standard output goes through output_, whose finish() later tells whether every line got out.
    if (stream == out_) {
        output_.write(bytes);
        return;
    }
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

void CliView::addListEntry(const QString &text)
{
    line(out_, text);
}

void CliView::showRetryPanel()
{
    // hideRetryPanel clears this flag, so each new failure prints again; the success flag is never
    // cleared.
    if (retryShown_)
        return;
    retryShown_ = true;
    const RetryAppearance appearance = appearance_.value_or(RetryAppearance::Retry);
    // Before a run has set an appearance, the null text keeps Label9 as laid out.
    printPanel(outcomeOf(appearance), QStringLiteral("Frame1"),
               appearance_ ? texts::statusText(*appearance_) : QString());
}

void CliView::showSuccessPanel()
{
    if (successShown_)
        return;
    successShown_ = true;
    printPanel(RunOutcome::Success, QStringLiteral("Frame2"), {});
}

// The outcome, then the panel's visible texts: labels in layout order, then button captions.
void CliView::printPanel(RunOutcome outcome, const QString &panel, const QString &label9)
{
    line(out_, QStringLiteral("outcome: ") + outcomeName(outcome));
    const PanelTexts texts = panelTexts(panel, label9, command4_);
    for (const QString &text : texts.labels + texts.buttons)
        line(out_, text);
}

void CliView::showMessage(const QString &text, const SerialError &error)
{
    line(err_, text);
    const QString detail = terminalDetail(error);
    if (!detail.isEmpty())
        line(err_, detail);
}

} // namespace cid
