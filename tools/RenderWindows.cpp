// Renders the program's windows offscreen to PNG files, for looking at them and for the
// README's picture tour: cid-render-windows OUTPUT_DIR
// The panels come from real runs against the simulated unit, with short waits.
#include "config/window/Form1.h"
#include "serial/UnitLine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedUnit.h"
#include "startup/Form2.h"
#include "startup/ModMain.h"
#include "ui_Form1.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void save(QWidget &window, const QString &dir, const QString &name)
{
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A main window whose port is open on a simulated unit with this scenario.
struct Station {
    QTemporaryDir dir;
    cid::sim::SimulatedUnit unit;
    cid::Form1 form;

    explicit Station(const QString &scenario) : unit(*cid::sim::Scenario::parse(scenario))
    {
        unit.start(dir.filePath(QStringLiteral("unit")));
        form.controller().MSComm1().setPortPattern(unit.portPath());
        form.controller().setTimings({400, 400, 100});
        form.controller().setExitHandler([] {});
        cid::openUnitLine(form.controller().MSComm1(), 1);
        form.show();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    cid::applyApplicationLook();

    {
        QTemporaryDir settingsDir;
        cid::Form1 form1;
        cid::Form2 form2(cid::SettingsFile(settingsDir.path(), settingsDir.path()),
                         [&form1]() -> cid::Form1 & { return form1; });
        form2.show();
        save(form2, out, QStringLiteral("port-dialog"));
        form1.show();
        save(form1, out, QStringLiteral("main-window"));
    }
    {
        Station success(QStringLiteral("lines=4"));
        // The main window half-way through the baud-rate wait.
        QTimer::singleShot(650, &success.form,
                           [&] { save(success.form, out, QStringLiteral("main-window-running")); });
        success.form.ui().Command1->click();
        save(success.form, out, QStringLiteral("success-panel"));
    }
    {
        Station retry(QStringLiteral("silent"));
        retry.form.ui().Command1->click();
        save(retry.form, out, QStringLiteral("retry-panel"));
        retry.form.ui().Command4->click();
        save(retry.form, out, QStringLiteral("reset-required-panel"));
        retry.form.ui().Command4->click();
        save(retry.form, out, QStringLiteral("reset-done-panel"));
    }
    return 0;
}
