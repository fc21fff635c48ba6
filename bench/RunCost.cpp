// What one whole configuration run costs the program, with its real waits (config/RunTimings.h),
// against the simulated unit in a process of its own; and how precisely the timed wait ends.
// Prints figures; run with QT_QPA_PLATFORM=offscreen (or on a display).
#include "config/RunTimings.h"
#include "serial/UnitLine.h"
#include "ui_Form1.h"
#include "windows/Form1.h"
#include "windows/ModMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <utility>

namespace {

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
           1e3;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    cid::applyApplicationLook();
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("unit"));
    QProcess unit;
    unit.start(QStringLiteral(CID_UNIT_SIM), {QStringLiteral("--link"), link});
    if (!unit.waitForStarted() || !QTest::qWaitFor([&] { return QFileInfo::exists(link); }))
        return 1;

    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2;
    std::printf("%-28s %10s %10s\n", "", "wall (ms)", "CPU (ms)");
    for (int run = 1; run <= runs; ++run) {
        cid::Form1 form;
        form.controller().MSComm1().setPortPattern(link);
        form.controller().setExitHandler([] {});
        form.show();
        QTest::qWait(200); // let the first paint settle outside the measurement
        if (!cid::openUnitLine(form.controller().MSComm1(), 1))
            return 1;
        QElapsedTimer wall;
        const double before = cpuMs();
        wall.start();
        form.ui().Command1->click();
        std::printf("%-28s %10lld %10.1f%s\n",
                    qPrintable(QStringLiteral("configuration run %1").arg(run)), wall.elapsed(),
                    cpuMs() - before, form.ui().Frame2->isVisible() ? "" : "  (did not succeed)");
    }

    std::printf("\n%-28s %10s %10s %10s\n", "timed wait", "waits", "min late", "max late");
    cid::Flag waiting;
    cid::Waiter waiter(waiting);
    // The run's own waits once each, and a short wait many times.
    const cid::RunTimings run;
    const std::pair<int, int> lengths[] = {
        {run.retryWaitMs, 1}, {run.protocolWaitMs, 1}, {run.baudWaitMs, 1}, {250, 20}};
    for (const auto &[ms, count] : lengths) {
        double least = 1e9, most = -1e9;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer clock;
            clock.start();
            waiter.wait(ms);
            const double late = double(clock.nsecsElapsed()) / 1e6 - ms;
            least = std::min(least, late);
            most = std::max(most, late);
        }
        std::printf("%-28s %10d %9.2fms %9.2fms\n", qPrintable(QStringLiteral("%1 ms").arg(ms)),
                    count, least, most);
    }
    unit.terminate();
    unit.waitForFinished();
    return 0;
}
