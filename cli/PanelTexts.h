#pragma once

#include <QString>
#include <QStringList>

namespace cid {

// The texts a panel of the main window shows, read from the window's own layout file, so the
// terminal prints exactly what the window shows: its visible labels in layout order, then its
// button captions. Label9 and Command4, which the run changes, come from the arguments
// (a null text: as laid out).
struct PanelTexts {
    QStringList labels;
    QStringList buttons;
};

PanelTexts panelTexts(const QString &panel, const QString &label9, const QString &command4);

} // namespace cid
