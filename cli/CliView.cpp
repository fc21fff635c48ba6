#include "cli/CliView.h"

#include "cli/PanelTexts.h"
#include "config/core/ConfigController.h"
#include "config/core/Texts.h"

namespace cid {

CliView::CliView(std::FILE *out, std::FILE *err)
    : out_(out), err_(err), command4_(texts::command4Start())
{}

void CliView::line(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

void CliView::clearBaudList()
{
    bauds_.clear();
    baud_ = -1;
}

void CliView::addBaudItem(const QString &text)
{
    bauds_ << text;
}

void CliView::addProtItem(const QString &text)
{
    prots_ << text;
}

void CliView::selectProt(int index)
{
    prot_ = index;
    if (controller_)
        controller_->CProtClick();
}

void CliView::addListEntry(const QString &text)
{
    ++count_;
    line(out_, text);
}

bool CliView::isShown(Control control) const
{
    const auto it = shown_.find(control);
    return it != shown_.end() && it->second;
}

void CliView::setShown(Control control, bool shown)
{
    const bool appears = shown && !isShown(control);
    shown_[control] = shown;
    if (!appears || (control != Control::Frame1 && control != Control::Frame2))
        return;
    line(out_, QStringLiteral("outcome: ") + outcome());
    const PanelTexts panel =
        panelTexts(control == Control::Frame2 ? QStringLiteral("Frame2") : QStringLiteral("Frame1"),
                   label9_, command4_);
    for (const QString &text : panel.labels + panel.buttons)
        line(out_, text);
}

QString CliView::outcome() const
{
    if (isShown(Control::Frame2))
        return QStringLiteral("success");
    if (isShown(Control::Image1))
        return QStringLiteral("reset-required");
    if (isShown(Control::Image2))
        return QStringLiteral("reset-done");
    return QStringLiteral("retry");
}

void CliView::showMessage(const QString &text, const QString &detail)
{
    line(err_, text);
    if (!detail.isEmpty())
        line(err_, detail);
}

} // namespace cid
