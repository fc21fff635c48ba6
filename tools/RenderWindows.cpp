// Renders the program's windows offscreen to PNG files, for looking at them and for the
// README's picture tour: cid-render-windows OUTPUT_DIR
#include "Form1.h"
#include "Form2.h"
#include "ModMain.h"
#include "ui_Form1.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

void save(QWidget &window, const QString &dir, const QString &name)
{
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    cid::applyApplicationLook();

    QTemporaryDir settingsDir;
    cid::Form1 form1;
    cid::Form2 form2(cid::SettingsFile(settingsDir.path(), settingsDir.path()),
                     [&form1]() -> cid::Form1 & { return form1; });
    form2.show();
    save(form2, out, QStringLiteral("port-dialog"));

    form1.show();
    save(form1, out, QStringLiteral("main-window"));

    // The two panels as laid out, moved over the main area as a run shows them.
    for (auto [panel, name] : {std::pair{form1.ui().Frame1, QStringLiteral("retry-panel")},
                               std::pair{form1.ui().Frame2, QStringLiteral("success-panel")}}) {
        panel->move(0, 0);
        panel->show();
        panel->raise();
        save(form1, out, name);
        panel->hide();
    }
    return 0;
}
