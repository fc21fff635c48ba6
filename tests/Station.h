#pragma once

// The main window with its port open on the simulated unit, as the port dialog leaves it,
// for tests that press Start and the retry button as an operator does.

#include "config/Texts.h"
#include "tests/SimulatedStation.h"
#include "ui_Form1.h"
#include "windows/ModMain.h"

#include <QTest>

using namespace cid;
using cid::sim::Scenario;
using cid::sim::SimulatedUnit;

namespace {

// Short waits, still well above what the unit takes to answer (a 20 ms quiet spell ends a
// burst, 100 ms of reply delay, then pieces 15 ms apart): a second leaves room for a loaded
// machine, where each of those timers can fire late.
inline const RunTimings Fast{1000, 1000, 150};

inline QStringList items(bool baudRate, QList<int> lines, bool applied = true)
{
    QStringList out;
    for (int line : lines)
        out << texts::reportItem(baudRate, line, applied);
    return out;
}

inline const QList<int> AllLines{1, 2, 3, 4, 5, 6, 7, 8};

// The main window, its port open on the simulated unit as the port dialog leaves it, with what
// the tests read off it.
struct Station : SimulatedStation {
    explicit Station(const QString &scenario, const RunTimings &timings = Fast)
        : SimulatedStation(scenario, timings)
    {}
    Ui::Form1 &ui() { return form.ui(); }
    ConfigState &state() { return form.controller().state(); }
    bool portOpen() { return form.controller().MSComm1().PortOpen(); }
    QStringList list()
    {
        QStringList out;
        for (int i = 0; i < ui().List1->count(); ++i)
            out << ui().List1->item(i)->text();
        return out;
    }
    // The commands of the runs so far, one character per 200-byte burst.
    QString commands()
    {
        QString out;
        for (const auto &burst : unit.bursts()) {
            if (burst.count != 200)
                return QStringLiteral("burst of %1").arg(burst.count);
            out += QLatin1Char(burst.command);
        }
        return out;
    }
    void start() { QTest::mouseClick(ui().Command1, Qt::LeftButton); }
    void retry() { QTest::mouseClick(ui().Command4, Qt::LeftButton); }
    bool onRetryPanel() { return ui().Frame1->isVisible() && ui().Frame1->pos() == QPoint(0, 0); }
    bool onSuccessPanel() { return ui().Frame2->isVisible() && ui().Frame2->pos() == QPoint(0, 0); }
};

inline QStringList fixedEntriesAround(const QStringList &protocol, const QStringList &baud)
{
    return QStringList{texts::entryPleaseWait(), texts::entrySettingProtocol()} + protocol +
           QStringList{texts::entrySettingBaudRate()} + baud + QStringList{texts::entryEnd()};
}

} // namespace
