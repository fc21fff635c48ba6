// Five hundred configuration runs in a row in one process, against simulated units of mixed
// behaviour, with short waits. Run under AddressSanitizer, LeakSanitizer reports any leak at
// exit; here the open file descriptors must come back to where they were after each unit and
// its window state are gone, and no counter may leave its range.
#include "config/ConfigController.h"
#include "serial/UnitLine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedUnit.h"
#include "tests/FakeForm1View.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace cid;

namespace {

int openDescriptors()
{
    // Directories are not in the filter, so a descriptor open on one is left out of the count.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void fiveHundredRuns();
};

void TestSoak::fiveHundredRuns()
{
    const QStringList scenarios{QStringLiteral("delay-ms=5"),
                                QStringLiteral("silent"),
                                QStringLiteral("delay-ms=5,lines=3,chunked"),
                                QStringLiteral("delay-ms=5,protocol-only"),
                                QStringLiteral("delay-ms=5,garble,noise"),
                                QStringLiteral("delay-ms=5,mismatch=2"),
                                QStringLiteral("delay-ms=5,unplug-after-bytes=300,replug-ms=0")};
    // Taken before the first unit exists; a descriptor opened later and kept for the life of the
    // process would fail the comparison after that block.
    const int baseline = openDescriptors();
    int runs = 0, successes = 0, failures = 0;
    // Runs are counted, not blocks: each block adds at least one, and the last is cut short at
    // 500.
    for (int block = 0; runs < 500; ++block) {
        {
            // This scope destroys the controller before the view it refers to, then the unit and
            // its directory, all ahead of the descriptor count.
            QTemporaryDir dir;
            // Seven scenarios against eight selections: block 7 pairs scenario 0 with index 7,
            // block 8 scenario 1 with index 0, and a pairing recurs only after 56 blocks.
            sim::SimulatedUnit unit(*sim::Scenario::parse(scenarios[block % scenarios.size()]));
            QVERIFY(unit.start(dir.filePath(QStringLiteral("unit"))));
            FakeForm1View view;
            ConfigController controller(view);
            controller.setExitHandler([] {});
            controller.setTimings({50, 50, 5});
            controller.MSComm1().setPortPattern(unit.portPath());
            controller.Load();
            controller.selectProtocol(block % 8);
            controller.selectBaudRate(block % 8);
            QVERIFY(openUnitLine(controller.MSComm1(), 1));

            controller.Command1Click();
            // The outcome is read straight after the click, so a run must be over when
            // Command1Click or RetryAfterReset returns.
            for (int run = 1;; ++run) {
                ++runs;
                const ConfigState &s = controller.state();
                QVERIFY(s.AttemptCount <= 2);
                QVERIFY(s.ProtOkCount <= 8 && s.BaudOkCount <= 8);
                QVERIFY(view.list.size() <= 4 + 16);
                if (controller.outcome() == RunOutcome::Success) {
                    QVERIFY(view.successPanel && !view.retryPanel);
                    ++successes;
                    break;
                }
                QVERIFY(view.retryPanel && !view.successPanel);
                // A unit that keeps failing is given up after 12 runs, with its retry panel still
                // showing.
                if (run == 12 || runs >= 500)
                    break;
                controller.RetryAfterReset();
            }
            // The view lives for one block, so this adds the messages of all its runs; it does not
            // count failed runs.
            failures += int(view.messages.size());
            QVERIFY(!controller.MSComm1().PortOpen());
        }
        QCOMPARE(openDescriptors(), baseline);
    }
    qInfo("%d runs: %d ended on the success panel, %d port messages", runs, successes, failures);
    // The loop accepts either outcome, so without this the test would pass with every run failing.
    QVERIFY(successes > 0);
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_Soak.moc"
