#pragma once

#include "serial/UnitLine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedUnit.h"
#include "windows/Form1.h"

#include <QStringList>
#include <QTemporaryDir>

namespace cid {

// The main window with its port open on a simulated unit, as the port dialog leaves it. The
// test suite presses Start and the retry button on it as an operator does; the render tool
// draws the panels from real runs on it. Messages are collected instead of shown, and Exit
// only counts.
struct SimulatedStation {
    QTemporaryDir dir;
    sim::SimulatedUnit unit;
    Form1 form;
    QStringList messages;
    int exits = 0;

    SimulatedStation(const QString &scenario, const RunTimings &timings)
        : unit(*sim::Scenario::parse(scenario))
    {
        unit.start(dir.filePath(QStringLiteral("unit")));
        ConfigController &controller = form.controller();
        controller.MSComm1().setPortPattern(unit.portPath());
        controller.setTimings(timings);
        controller.setExitHandler([this] { ++exits; });
        form.messages().setSink([this](const QString &text, const QString &) { messages << text; });
        openUnitLine(controller.MSComm1(), 1);
        form.show();
    }
};

} // namespace cid
