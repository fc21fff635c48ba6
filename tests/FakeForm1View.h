#pragma once

#include "config/core/Form1View.h"

#include <QStringList>

#include <map>

// The main window as the logic sees it, without widgets: lists and captions as plain values.
class FakeForm1View : public cid::Form1View {
public:
    QStringList bauds, prots, list;
    int baud = -1, prot = -1;
    QString commProtCaption, label9, command4 = QStringLiteral("شروع");
    StatusColour label9Colour = StatusColour::Red;
    std::map<Control, bool> enabled, shown;
    std::map<Control, std::pair<int, int>> positions;
    QStringList messages;
    std::function<void()> onProtSelected;

    void clearBaudList() override { bauds.clear(), baud = -1; }
    void addBaudItem(const QString &text) override { bauds << text; }
    void addProtItem(const QString &text) override { prots << text; }
    int baudIndex() const override { return baud; }
    int protIndex() const override { return prot; }
    void selectBaud(int index) override { baud = index; }
    void selectProt(int index) override
    {
        prot = index;
        if (onProtSelected)
            onProtSelected();
    }
    QString protText() const override { return prot >= 0 ? prots.value(prot) : QString(); }
    void setCommProtCaption(const QString &caption) override { commProtCaption = caption; }
    void clearList() override { list.clear(); }
    void addListEntry(const QString &text) override { list << text; }
    int listCount() const override { return int(list.size()); }
    void setLabel9(const QString &text, StatusColour colour) override
    {
        label9 = text;
        label9Colour = colour;
    }
    QString command4Caption() const override { return command4; }
    void setCommand4Caption(const QString &caption) override { command4 = caption; }
    void setEnabled(Control control, bool on) override { enabled[control] = on; }
    void setShown(Control control, bool on) override { shown[control] = on; }
    bool isShown(Control control) const override
    {
        const auto it = shown.find(control);
        return it != shown.end() && it->second;
    }
    void moveTo(Control control, int left, int top) override { positions[control] = {left, top}; }
    void showMessage(const QString &text, const QString &detail) override
    {
        messages << text + QLatin1Char('\n') + detail;
    }
};
