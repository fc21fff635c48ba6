// What reading and storing the port costs for the Setting.ini in a folder: the folder stands
// for the program's own, "user" inside it for the per-user folder. Prints one line:
//   READ_MS WRITE_MS
// Peak memory is measured around it (bench/settings-figures.sh runs it under /usr/bin/time).
// Usage: bench_settings_cost FOLDER
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_settings_cost FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const cid::SettingsFile settings(folder, QDir(folder).filePath(QStringLiteral("user")));
    QElapsedTimer timer;
    timer.start();
    const QString port = settings.readPort();
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const cid::SettingsFile::Saved saved = settings.writePort(QStringLiteral("4"));
    const double writeMs = double(timer.nsecsElapsed()) / 1e6;
    if (!saved.stored() || port.isNull()) {
        std::fprintf(stderr, "bench_settings_cost: the port was not stored\n");
        return 1;
    }
    std::printf("%.1f %.1f\n", readMs, writeMs);
    return 0;
}
