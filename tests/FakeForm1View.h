/*
 * Stands in for the main window in tests of the logic: the overrides write what they are told into
 * public fields or answer from them. A test can therefore set a choice, run the logic and read the
 * outcome directly.
 */
#pragma once

#include "config/Form1View.h"

#include <QStringList>

#include <optional>

// The main window as the logic sees it, without widgets: lists, captions and panels as plain
// values.
class FakeForm1View : public cid::Form1View {
public:
    QStringList bauds, prots, list;
    int baud = -1, prot = -1;
    QString commProtCaption, command4 = QStringLiteral("شروع");
    bool locked = false, portNotice = false, retryPanel = false, successPanel = false;
    std::optional<cid::RetryAppearance> appearance;
    QStringList messages;

    // A new baud list drops the selection, so baudIndex gives -1 until a choice is made again.
    void fillBaudList(const QStringList &items) override { bauds = items, baud = -1; }
    // Adds to the entries already there and leaves the selection alone, unlike fillBaudList.
    void addProtItems(const QStringList &items) override { prots << items; }
    int baudIndex() const override { return baud; }
    int protIndex() const override { return prot; }
    void selectBaud(int index) override { baud = index; }
    void selectProt(int index) override { prot = index; }
    // Empty with nothing selected, and also for an index past the end, where QStringList::value
    // gives a default string.
    QString protText() const override { return prot >= 0 ? prots.value(prot) : QString(); }
    void setCommProtCaption(const QString &caption) override { commProtCaption = caption; }
    void lockChoices() override { locked = true; }
    void clearList() override { list.clear(); }
    void addListEntry(const QString &text) override { list << text; }
    void setRetryAppearance(cid::RetryAppearance a) override { appearance = a; }
    QString retryButtonCaption() const override { return command4; }
    void setRetryButtonCaption(const QString &caption) override { command4 = caption; }
    void showPortNotice(bool shown) override { portNotice = shown; }
    void showRetryPanel() override { retryPanel = true; }
    void hideRetryPanel() override { retryPanel = false; }
    // No method clears this flag again; hideRetryPanel touches only its own.
    void showSuccessPanel() override { successPanel = true; }
    void showMessage(const QString &text, const cid::SerialError &error) override
    {
        messages << text + QLatin1Char('\n') + error.detail();
    }
};
