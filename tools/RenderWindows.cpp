// Renders the program's windows offscreen to PNG files, for looking at them and for the
// README's picture tour: cid-render-windows OUTPUT_DIR
// The panels come from real runs against the simulated unit, with short waits.
#include "tests/SimulatedStation.h"
#include "ui_Form1.h"
#include "windows/Form2.h"
#include "windows/ModMain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void save(QWidget &window, const QString &dir, const QString &name)
{
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Short waits, still well above the simulated unit's reply delay.
constexpr cid::RunTimings Fast{400, 400, 100};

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
        cid::SimulatedStation success(QStringLiteral("lines=4"), Fast);
        // The main window half-way through the baud-rate wait.
        QTimer::singleShot(650, &success.form,
                           [&] { save(success.form, out, QStringLiteral("main-window-running")); });
        success.form.ui().Command1->click();
        save(success.form, out, QStringLiteral("success-panel"));
    }
    {
        cid::SimulatedStation retry(QStringLiteral("silent"), Fast);
        retry.form.ui().Command1->click();
        save(retry.form, out, QStringLiteral("retry-panel"));
        retry.form.ui().Command4->click();
        save(retry.form, out, QStringLiteral("reset-required-panel"));
        retry.form.ui().Command4->click();
        save(retry.form, out, QStringLiteral("reset-done-panel"));
    }
    return 0;
}
