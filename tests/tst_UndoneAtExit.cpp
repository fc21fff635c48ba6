// What is armed to be undone at exit, in a child process that ends through exit() or by a fault:
// undone in the process that armed it, never once it is taken back nor in a child forked from
// that process; beyond the places a fault has (too many undos, or too much data for one), undone
// at exit all the same. Each undo removes a file of its own, so what is gone is what was undone.
#include "common/UndoneAtExit.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace cid;

#if defined(__SANITIZE_ADDRESS__)
// The children here end through exit() from inside a test, on purpose with nothing on their
// stack freed; the leak checker would count that and end them with its own status.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

// A fault that neither the test framework nor a sanitizer takes over: the fault handler runs
// the undos, then the signal's default action ends the process.
constexpr int Fault = SIGSYS;

void removeFile(const char *path)
{
    ::unlink(path);
}

// Runs `body` in a child process that then ends through exit(); waits. How the child ended: its
// exit status, 128 + the signal that ended it, or -1 when there was no child.
template <typename Body> int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_DUMPABLE, 0); // a fault leaves no core behind
        body();
        std::exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end(const QString &ending)
{
    if (ending == QLatin1String("fault"))
        ::raise(Fault);
    std::exit(0);
}

} // namespace

class TestUndoneAtExit : public QObject {
    Q_OBJECT
private slots:
    void undoneOnlyByItsOwner_data();
    void undoneOnlyByItsOwner();
};

void TestUndoneAtExit::undoneOnlyByItsOwner_data()
{
    QTest::addColumn<QString>("ending"); // exit or fault
    QTest::addColumn<QString>("how");    // armed, taken back, forked, long data, or "bytes N":
                                         // armed with data of exactly N bytes
    QTest::addColumn<int>("armed");
    QTest::addColumn<int>("undone");
    const int places = UndoneAtExit::FaultPlaces;
    const auto bytes = [](std::size_t size) {
        return QStringLiteral("bytes %1").arg(size);
    };
    for (const QString ending : {"exit", "fault"}) {
        const bool fault = ending == QLatin1String("fault");
        const char *what = fault ? "a fault" : "exit()";
        QTest::addRow("%s in the owner", what) << ending << "armed" << 1 << 1;
        QTest::addRow("%s once the owner took it back", what) << ending << "taken back" << 1 << 0;
        QTest::addRow("%s in a forked child of the owner", what) << ending << "forked" << 1 << 0;
        QTest::addRow("%s with more undos than a fault has places", what)
            << ending << "armed" << places + 1 << (fault ? places : places + 1);
        QTest::addRow("%s with more data than a fault's place holds", what)
            << ending << "long data" << 1 << (fault ? 0 : 1);
        // A place holds its data and the NUL after it: data that fills a place has no room
        // left for the NUL, which must not spill into the place after it.
        QTest::addRow("%s with data one byte short of a fault's place", what)
            << ending << bytes(UndoneAtExit::MostFaultData - 1) << 1 << 1;
        QTest::addRow("%s with data the size of a fault's place", what)
            << ending << bytes(UndoneAtExit::MostFaultData) << 1 << (fault ? 0 : 1);
    }
}

void TestUndoneAtExit::undoneOnlyByItsOwner()
{
    QFETCH(QString, ending);
    QFETCH(QString, how);
    QFETCH(int, armed);
    QFETCH(int, undone);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QStringList files;
    for (int i = 0; i < armed; ++i) {
        files << scratch.filePath(QStringLiteral("undo-%1").arg(i));
        QFile file(files.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto present = [&files] {
        int count = 0;
        for (const QString &file : files)
            count += QFile::exists(file) ? 1 : 0;
        return count;
    };
    // Each undo's data: its file's name, where the row says so in more bytes ("/./" and "//"
    // add nothing but length).
    QList<QByteArray> names;
    for (const QString &file : files) {
        QByteArray name = QFile::encodeName(file);
        if (how == QLatin1String("long data")) {
            name = QFile::encodeName(scratch.path() + QStringLiteral("/./").repeated(400) +
                                     QFileInfo(file).fileName());
        } else if (how.startsWith(QLatin1String("bytes "))) {
            const qsizetype size = how.section(QLatin1Char(' '), 1).toLongLong();
            name.insert(QFile::encodeName(scratch.path()).size(),
                        QByteArray(std::max<qsizetype>(size - name.size(), 0), '/'));
            QCOMPARE(name.size(), size);
        }
        names << name;
    }
    const int endedBy = ending == QLatin1String("fault") ? 128 + Fault : 0;

    const int status = inChild([&] {
        std::vector<std::unique_ptr<UndoneAtExit>> undos;
        for (const QByteArray &name : names) {
            undos.push_back(std::make_unique<UndoneAtExit>());
            undos.back()->arm(removeFile, removeFile, name.toStdString());
        }
        if (how == QLatin1String("taken back"))
            undos.clear();
        if (how == QLatin1String("forked")) {
            // The grandchild ends first; the files must still be there for their owner, which
            // then ends leaving them as they are, to show what the grandchild did.
            const int grandchild = inChild([&ending] { end(ending); });
            ::_exit(grandchild == endedBy && present() == files.size() ? 0 : 1);
        }
        for (auto &undo : undos)
            (void)undo.release(); // never destroyed: neither exit() nor a fault unwinds
        end(ending);
    });
    QCOMPARE(status, how == QLatin1String("forked") ? 0 : endedBy);
    QCOMPARE(armed - present(), undone);
}

QTEST_GUILESS_MAIN(TestUndoneAtExit)
#include "tst_UndoneAtExit.moc"
