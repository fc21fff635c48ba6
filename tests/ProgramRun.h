#pragma once

// The real cid-setup started from a test, without a display, with short waits.

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

struct ProgramResult {
    int status = -1; // the exit status; -1 when it crashed or did not end in time
    QStringList out; // standard output, line by line
    QString err;
};

struct ProgramLaunch {
    QStringList arguments;
    QByteArray input;     // written to standard input, which is then closed
    int inputDelayMs = 0; // typed that long after the start, as an operator would
    QString waits = QStringLiteral("400,400,150");
    QMap<QString, QString> environment; // set on top of the test's own
    std::function<void()> inChild;      // runs in the child before the program starts (POSIX)
    QString standardOutputFile;         // instead of a pipe
    QString standardErrorFile;
    int timeoutMs = 60000;
};

inline QProcessEnvironment programEnvironment(const ProgramLaunch &launch)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("CID_TEST_WAITS_MS"), launch.waits);
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en")); // details in English unless set
    for (auto it = launch.environment.begin(); it != launch.environment.end(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// Starts the program as the launch says; the caller waits for it.
inline void startProgram(QProcess &program, const ProgramLaunch &launch)
{
    program.setProcessEnvironment(programEnvironment(launch));
#ifdef Q_OS_UNIX
    if (launch.inChild)
        program.setChildProcessModifier(launch.inChild);
#endif
    if (!launch.standardOutputFile.isEmpty())
        program.setStandardOutputFile(launch.standardOutputFile);
    if (!launch.standardErrorFile.isEmpty())
        program.setStandardErrorFile(launch.standardErrorFile);
    program.start(QStringLiteral(CID_SETUP_BIN), launch.arguments);
}

inline ProgramResult finishProgram(QProcess &program, int timeoutMs)
{
    ProgramResult result;
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    result.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.out = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (result.out.last().isEmpty())
        result.out.removeLast();
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}

inline ProgramResult runProgram(const ProgramLaunch &launch)
{
    QProcess program;
    startProgram(program, launch);
    if (launch.inputDelayMs > 0)
        QTest::qWait(launch.inputDelayMs);
    program.write(launch.input);
    program.closeWriteChannel();
    return finishProgram(program, launch.timeoutMs);
}
