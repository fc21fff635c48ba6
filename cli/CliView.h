#pragma once

#include "config/Form1View.h"
#include "session/StandardStreams.h"

#include <QStringList>

#include <cstdio>
#include <optional>

namespace cid {

// The main window for a terminal: the list's entries go to standard output as they are
// added; a panel that shows prints the run's outcome and the panel's visible texts; messages
// go to standard error. The lists and captions are kept as plain values the run reads back.
class CliView : public Form1View {
public:
    // outClosed: standard output was closed when the program started.
    CliView(std::FILE *out, std::FILE *err, bool outClosed = false);

    void fillBaudList(const QStringList &) override { baud_ = -1; }
    void addProtItems(const QStringList &items) override { prots_ << items; }
    int baudIndex() const override { return baud_; }
    int protIndex() const override { return prot_; }
    void selectBaud(int index) override { baud_ = index; }
    void selectProt(int index) override { prot_ = index; }
    QString protText() const override { return prots_.value(prot_); }
    void setCommProtCaption(const QString &) override {}
    void lockChoices() override {}
    void clearList() override {}
    void addListEntry(const QString &text) override;
    void setRetryAppearance(RetryAppearance appearance) override { appearance_ = appearance; }
    QString retryButtonCaption() const override { return command4_; }
    void setRetryButtonCaption(const QString &caption) override { command4_ = caption; }
    void showPortNotice(bool) override {}
    void showRetryPanel() override;
    void hideRetryPanel() override { retryShown_ = false; }
    void showSuccessPanel() override;
    void showMessage(const QString &text, const SerialError &error) override;

    // Whether every line reached standard output; when not, says why on standard error.
    bool finishOutput() { return output_.finish(); }

private:
    void line(std::FILE *stream, const QString &text);
    void printPanel(RunOutcome outcome, const QString &panel, const QString &label9);

    std::FILE *out_;
    std::FILE *err_;
    QStringList prots_;
    int baud_ = -1, prot_ = -1;
    QString command4_;
    // Null until a run sets it: the panel then shows its status line as laid out.
    std::optional<RetryAppearance> appearance_;
    bool retryShown_ = false;
    bool successShown_ = false;
    StandardOutput output_; // a line that cannot be written is lost; the run goes on
};

} // namespace cid
