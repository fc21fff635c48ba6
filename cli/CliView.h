#pragma once

#include "config/core/Form1View.h"

#include <QStringList>

#include <cstdio>
#include <map>

namespace cid {

class ConfigController;

// The main window for a terminal: the list's entries go to standard output as they are
// added; a panel that shows prints the outcome and its visible texts; messages go to
// standard error. Everything else is kept as state the run reads back.
class CliView : public Form1View {
public:
    CliView(std::FILE *out, std::FILE *err);

    void setController(ConfigController *controller) { controller_ = controller; }

    void clearBaudList() override;
    void addBaudItem(const QString &text) override;
    void addProtItem(const QString &text) override;
    int baudIndex() const override { return baud_; }
    int protIndex() const override { return prot_; }
    void selectBaud(int index) override { baud_ = index; }
    void selectProt(int index) override;
    QString protText() const override { return prots_.value(prot_); }
    void setCommProtCaption(const QString &) override {}
    void clearList() override { count_ = 0; }
    void addListEntry(const QString &text) override;
    int listCount() const override { return count_; }
    void setLabel9(const QString &text, StatusColour) override { label9_ = text; }
    QString command4Caption() const override { return command4_; }
    void setCommand4Caption(const QString &caption) override { command4_ = caption; }
    void setEnabled(Control, bool) override {}
    void setShown(Control control, bool shown) override;
    bool isShown(Control control) const override;
    void moveTo(Control, int, int) override {}
    void showMessage(const QString &text, const QString &detail) override;

    // "success", "retry", "reset-required" or "reset-done": the panel now shown.
    QString outcome() const;

private:
    void line(std::FILE *stream, const QString &text);

    std::FILE *out_;
    std::FILE *err_;
    ConfigController *controller_ = nullptr;
    QStringList bauds_, prots_;
    int baud_ = -1, prot_ = -1, count_ = 0;
    QString label9_, command4_;
    std::map<Control, bool> shown_;
};

} // namespace cid
