// A folder the program made goes even when the program ends through exit() from deep inside a
// library (Qt does that when the display's connection breaks); a link in it goes, never what
// the link points to; a folder whose owner has taken it back, and a parent's folder seen from a
// forked child that calls exit(), are left alone. The same for an open serial port: its line
// settings as they were before it opened, and its lock file gone.
#include "serial/SerialLink.h"
#include "session/RemovedAtExit.h"
#include "tests/LineState.h"
#include "tests/UnitPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace cid;

#if defined(__SANITIZE_ADDRESS__)
// The children here end through exit() from inside a test, the way Qt ends the window: nothing
// on their stack is freed, the test's event dispatcher included, on purpose. The leak checker
// would count that and end them with its own status, which is the status these tests read.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

class TestRemovedAtExit : public QObject {
    Q_OBJECT
private slots:
    void folderGoesAtExitOnlyForItsOwner_data();
    void folderGoesAtExitOnlyForItsOwner();
    void portUndoneAtExitOnlyForItsOwner_data();
    void portUndoneAtExitOnlyForItsOwner();
};

namespace {

// Runs `body` in a child process that then ends through exit(), as Qt ends the window; waits.
// The child's exit status, or -1 when there was no child or it did not end through exit().
template <typename Body> int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void TestRemovedAtExit::folderGoesAtExitOnlyForItsOwner_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the program ends through exit()") << "exit" << true;
    QTest::newRow("the owner took it back first") << "released" << false;
    QTest::newRow("a forked child of the owner ends through exit()") << "forked" << false;
}

void TestRemovedAtExit::folderGoesAtExitOnlyForItsOwner()
{
    QFETCH(QString, how);
    QFETCH(bool, removed);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath("cid-setup-unit");
    // The link names a folder with a file in it: a removal that followed links would empty it.
    const QString linked = scratch.filePath("elsewhere");
    const QString target = linked + "/terminal";
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir().mkdir(linked));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(linked, folder + "/unit"));

    const int status = inChild([&] {
        auto atExit = std::make_unique<RemovedAtExit>(folder);
        if (how == "released")
            atExit.reset();
        if (how == "forked") {
            // The grandchild ends first; the folder must still be there for its owner.
            const int grandchild = inChild([] {});
            const bool kept = QFileInfo::exists(folder + "/unit");
            atExit.reset(); // the owner ends without removing it, to show what the fork did
            std::exit(grandchild == 0 && kept ? 0 : 1);
        }
        atExit.release(); // the object is never destroyed: exit() does not unwind
    });
    QCOMPARE(status, 0);
    QCOMPARE(!QFileInfo::exists(folder), removed);
    QVERIFY2(QFileInfo::exists(target), "what the link named is never removed");
}

void TestRemovedAtExit::portUndoneAtExitOnlyForItsOwner_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the program ends through exit() with the port open") << "exit";
    QTest::newRow("the port closed first") << "closed";
    QTest::newRow("a forked child of the owner ends through exit()") << "forked";
}

void TestRemovedAtExit::portUndoneAtExitOnlyForItsOwner()
{
    QFETCH(QString, how);
    UnitPort unit(3);
    const termios before = lineOf(unit.unit());
    const QString device = unit.unit().devicePath();
    const int status = inChild([&] {
        auto *link = new SerialLink; // never destroyed: exit() does not unwind
        if (!unit.open(*link))
            std::exit(2);
        if (locksFor(device).isEmpty() || sameLine(lineOf(unit.unit()), before))
            std::exit(3); // the port is held and set as the run sets it
        if (how == "closed")
            link->setPortOpen(false);
        if (how == "forked") {
            // The grandchild ends first; the port must still be as its owner has it.
            const int grandchild = inChild([] {});
            const bool kept = !locksFor(device).isEmpty() && !sameLine(lineOf(unit.unit()), before);
            ::_exit(grandchild == 0 && kept ? 0 : 1); // the owner leaves nothing undone
        }
    });
    QCOMPARE(status, 0);
    if (how == "forked") { // what the owner left, as after SIGKILL
        for (const QString &lock : locksFor(device))
            QFile::remove(lock);
        return;
    }
    QVERIFY(sameLine(lineOf(unit.unit()), before));
    QCOMPARE(locksFor(device), QStringList());
}

QTEST_GUILESS_MAIN(TestRemovedAtExit)
#include "tst_RemovedAtExit.moc"
