// The headless mode end to end: the real program, no display, talking to the simulated unit
// on a pseudo-terminal, driven through its standard input as a script would.
#include "config/CommandCodes.h"
#include "config/RunTimings.h"
#include "config/Texts.h"
#include "tests/ProgramRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = ProgramResult;

// Runs cid-setup with these arguments and this input, with short waits and no display.
// With a delay, the input is typed that long after the start, as an operator would.
// A display may be named through the environment ("DISPLAY=:99").
Result run(const QStringList &arguments, const QByteArray &input = {}, int delayMs = 0,
           const QStringList &environment = {})
{
    ProgramLaunch launch;
    launch.arguments = arguments;
    launch.input = input;
    launch.inputDelayMs = delayMs;
    for (const QString &setting : environment)
        launch.environment.insert(setting.section(QLatin1Char('='), 0, 0),
                                  setting.section(QLatin1Char('='), 1));
    return runProgram(launch);
}

QStringList items(bool baudRate, int lines, bool applied = true)
{
    QStringList out;
    for (int line = 1; line <= lines; ++line)
        out << cid::texts::reportItem(baudRate, line, applied);
    return out;
}

QStringList listed(const QStringList &protocol, const QStringList &baud)
{
    using namespace cid::texts;
    return QStringList{entryPleaseWait(), entrySettingProtocol()} + protocol +
           QStringList{entrySettingBaudRate()} + baud + QStringList{entryEnd()};
}

const QStringList SuccessPanel{
    QStringLiteral("outcome: success"), QString::fromUtf8("توجه:"),
    QString::fromUtf8("تنظيمات جديد با موفقيت اعمال شد."),
    QString::fromUtf8("جهت استفاده از دستگاه، حتما يکبار آن را از پورت جدا و مجدد متصل نمائيد"),
    QString::fromUtf8("خروج")};

QStringList retryPanel(const QString &outcome, const QString &status, const QString &button)
{
    return {QStringLiteral("outcome: ") + outcome,
            QString::fromUtf8("توجه:"),
            QString::fromUtf8("تغيير پروتکل به درستي انجام نشد."),
            status,
            QString::fromUtf8("عمليات مراحل را طبق موارد زير مجدد تکرار کنيد:"),
            QString::fromUtf8("1- دستگاه را از usb بکشيد."),
            QString::fromUtf8("2- پس از چند لحظه مجدد دستگاه را به همان پورت  usb متصل کنيد."),
            QString::fromUtf8("3- با تاييد کليد شروع زير مراحل اعمال تنظيمات مجدد آغاز کنيد."),
            button,
            QString::fromUtf8("خروج")};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void successRun_data();
    void successRun();
    void retryThenSuccess();
    void fullResetCycle();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void badArguments_data();
    void badArguments();
    void testWaitsTakeSaneValuesOnly_data();
    void testWaitsTakeSaneValuesOnly();
    void helpAndVersionNeedNoDisplay();
    void windowsWithoutDisplayEndWithOneLine_data();
    void windowsWithoutDisplayEndWithOneLine();
    void listPorts_data();
    void listPorts();
};

// The sixth entry of the baud list reads "34800"; the standard rate it stands for, 38400, is
// accepted for it. COM4 is port 4, as on Windows.
void TestCli::successRun_data()
{
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("port");
    QTest::newRow("34800 as the list shows it") << "34800"
                                                << "4";
    QTest::newRow("38400 as the rate is known") << "38400"
                                                << "COM4";
}

void TestCli::successRun()
{
    QFETCH(QString, baud);
    QFETCH(QString, port);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    const Result r =
        run({QStringLiteral("--cli"), QStringLiteral("--simulate=lines=3"),
             QStringLiteral("--port"), port, QStringLiteral("--protocol"), QStringLiteral("2"),
             QStringLiteral("--baud"), baud, QStringLiteral("--log"), log});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, listed(items(false, 3), items(true, 3)) + SuccessPanel);
    QCOMPARE(r.err, QString());

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Each command's 200 one-byte writes are one line, and nothing else was sent.
    QCOMPARE(text.count(QStringLiteral(" tx ")), 2);
    QCOMPARE(text.count(QStringLiteral(" tx 200 x 32 |2|\n")), 1);
    QCOMPARE(text.count(QStringLiteral(" tx 200 x 49 |I|\n")), 1);
    QVERIFY(text.contains(QStringLiteral("|L1 PR=2..L2 PR=2..L3 PR=2..|")));
    QVERIFY(text.contains(QStringLiteral(" open ")));
    QVERIFY(text.contains(QStringLiteral(" close\n")));
}

void TestCli::retryThenSuccess()
{
    // The unit goes away during the first protocol wait and is back a moment later.
    const Result r =
        run({QStringLiteral("--cli"),
             QStringLiteral("--simulate=unplug-after-bytes=200,replug-ms=100,lines=2")},
            "\n", 1500);
    QCOMPARE(r.status, 0);
    const QStringList firstRun{cid::texts::entryPleaseWait(), cid::texts::entrySettingProtocol()};
    QCOMPARE(
        r.out,
        firstRun +
            retryPanel(QStringLiteral("retry"),
                       QString::fromUtf8(
                           "احتمالا بادريت پاسخ دستگاه متفاوت بوده است، لطفا براي انجام صحيح  "),
                       cid::texts::command4Start()) +
            listed(items(false, 2), items(true, 2)) + SuccessPanel);
    QVERIFY(r.err.startsWith(cid::texts::portRetryFailure() + QLatin1Char('\n')));
}

void TestCli::fullResetCycle()
{
    using namespace cid::texts;
    const Result r = run({QStringLiteral("--cli"), QStringLiteral("--simulate=silent")}, "\n\nq\n");
    QCOMPARE(r.status, 1);
    QCOMPARE(
        r.out,
        listed({}, {}) + retryPanel(QStringLiteral("retry"), statusRetry(), command4Start()) +
            listed({}, {}) +
            retryPanel(QStringLiteral("reset-required"), statusResetRequired(), command4Reset()) +
            listed({}, {}) +
            retryPanel(QStringLiteral("reset-done"), statusResetDone(), command4Start()));
    QCOMPARE(r.err, QString());

    // The end of input leaves like "q".
    QCOMPARE(run({QStringLiteral("--cli"), QStringLiteral("--simulate=silent")}).status, 1);
}

void TestCli::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no device") << "5"
                               << "nothing-here/port5";
    QTest::newRow("port 0") << "abc"
                            << "\"abc\" is not a port number: ports run from 1 to 255.";
    QTest::newRow("COM5 is port 5") << "COM5"
                                    << "nothing-here/port5";
    QTest::newRow("above 255") << "300"
                               << "\"300\" is not a port number";
    // A negative number is the value of --port, never taken for an option.
    QTest::newRow("negative") << "-1"
                              << "\"-1\" is not a port number";
}

void TestCli::portCannotBeOpened()
{
    QFETCH(QString, port);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const Result r = run({QStringLiteral("--cli"), QStringLiteral("--port"), port,
                          QStringLiteral("--port-pattern"),
                          dir.filePath(QStringLiteral("nothing-here/port{n}"))});
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith(cid::texts::portDialogFailure() + QLatin1Char('\n')));
    QVERIFY2(r.err.contains(detail), qPrintable(r.err));
}

void TestCli::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the one line names
    QTest::newRow("protocol 9") << QStringList{"--cli", "--protocol", "9"} << "--protocol";
    QTest::newRow("protocol missing") << QStringList{"--cli", "--protocol"} << "--protocol";
    QTest::newRow("baud not in the list") << QStringList{"--cli", "--baud", "38401"} << "38401";
    QTest::newRow("unknown option") << QStringList{"--cli", "--fast"} << "--fast";
    QTest::newRow("port without --cli") << QStringList{"--port", "3"} << "--port";
    QTest::newRow("unknown scenario") << QStringList{"--cli", "--simulate=quick"} << "quick";
    QTest::newRow("port without a value") << QStringList{"--cli", "--port"} << "--port";
    QTest::newRow("port never takes the next option")
        << QStringList{"--port", "--cli"} << "--port needs";
    QTest::newRow("empty port") << QStringList{"--cli", "--port="} << "--port";
    QTest::newRow("log without a file") << QStringList{"--cli", "--log"} << "--log";
    QTest::newRow("log never takes the next option")
        << QStringList{"--log", "--cli", "--simulate"} << "--log";
    QTest::newRow("pattern without a value") << QStringList{"--port-pattern"} << "--port-pattern";
    QTest::newRow("pattern never takes the next option")
        << QStringList{"--port-pattern", "--list-ports"} << "--port-pattern";
    QTest::newRow("json alone") << QStringList{"--json"} << "--json";
    // The "=" form means what the spaced form means, with or without --cli.
    QTest::newRow("protocol without --cli") << QStringList{"--protocol", "2"} << "--protocol";
    QTest::newRow("protocol= without --cli") << QStringList{"--protocol=2"} << "--protocol";
    QTest::newRow("baud= without --cli") << QStringList{"--baud=9600"} << "--baud";
    QTest::newRow("port= without --cli") << QStringList{"--port=3"} << "--port";
    QTest::newRow("protocol= out of range") << QStringList{"--cli", "--protocol=9"} << "\"9\"";
    // A negative number is a value, named as such, not a missing one.
    QTest::newRow("negative protocol") << QStringList{"--cli", "--protocol", "-3"} << "\"-3\"";
    QTest::newRow("negative baud") << QStringList{"--cli", "--baud", "-9600"} << "\"-9600\"";
    // Numbers are digits alone, for the protocol as for the baud rate: no sign, no blanks
    // (with --simulate, so that a number taken all the same runs on nothing real).
    QTest::newRow("protocol with a plus sign")
        << QStringList{"--cli", "--simulate", "--protocol", "+4"} << "\"+4\"";
    QTest::newRow("protocol after a blank")
        << QStringList{"--cli", "--simulate", "--protocol", " 4"} << "\" 4\"";
    QTest::newRow("protocol before a blank")
        << QStringList{"--cli", "--simulate", "--protocol=4 "} << "\"4 \"";
    QTest::newRow("baud with a plus sign")
        << QStringList{"--cli", "--simulate", "--baud", "+9600"} << "\"+9600\"";
    QTest::newRow("baud after a blank")
        << QStringList{"--cli", "--simulate", "--baud", " 9600"} << "\" 9600\"";
}

// The test suite's waits, in the test builds that have them: three sane numbers, or the program
// refuses to start (it never waits for ever, nor turns a healthy unit into a retry).
void TestCli::testWaitsTakeSaneValuesOnly_data()
{
    QTest::addColumn<QString>("waits");
    QTest::newRow("negative") << "-1,-1,-1";
    QTest::newRow("zero") << "0,0,0";
    QTest::newRow("two numbers") << "300,300";
    QTest::newRow("not numbers") << "fast,fast,fast";
    QTest::newRow("beyond any int") << "300,99999999999,100";
    QTest::newRow("empty") << "";
}

void TestCli::testWaitsTakeSaneValuesOnly()
{
    QFETCH(QString, waits);
    ProgramLaunch launch;
    launch.arguments = {QStringLiteral("--cli"), QStringLiteral("--simulate"),
                        QStringLiteral("--port"), QStringLiteral("1")};
    launch.waits = waits;
    const Result r = runProgram(launch);
    QCOMPARE(r.status, 64);
    QVERIFY(r.out.isEmpty()); // nothing was run
    QVERIFY2(r.err.startsWith(QStringLiteral("cid-setup: CID_TEST_WAITS_MS=")), qPrintable(r.err));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
}

// One line names what is wrong and where help is; the usage does not push it off the screen.
void TestCli::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Result r = run(arguments);
    QCOMPARE(r.status, 64);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.endsWith(QStringLiteral(" (try --help)\n")), qPrintable(r.err));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("cid-setup: ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
}

// --help also states the baud rates and the waits, as the program has them.
void TestCli::helpAndVersionNeedNoDisplay()
{
    const Result help = run({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.first().startsWith(QStringLiteral("Usage: cid-setup")));
    const QString text = help.out.join(QLatin1Char(' ')).simplified();
    QVERIFY2(text.contains(QStringLiteral("--baud RATE ") + cid::baudRateTexts().join(' ') +
                           QStringLiteral(" (default 57600)")),
             qPrintable(text));
    static const QRegularExpression Waits(QStringLiteral(
        "A run lists .* for ([0-9.]+) s .* for ([0-9.]+) s; a retry gives the port ([0-9.]+) s"));
    const QRegularExpressionMatch waits = Waits.match(text);
    QVERIFY2(waits.hasMatch(), qPrintable(text));
    const cid::RunTimings program;
    const auto ms = [&waits](int i) {
        return qRound(waits.captured(i).toDouble() * 1000);
    };
    QCOMPARE(ms(1), program.protocolWaitMs);
    QCOMPARE(ms(2), program.baudWaitMs);
    QCOMPARE(ms(3), program.retryWaitMs);
    const Result version = run({QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QStringList{QStringLiteral("cid-setup 1.0.0")});
}

void TestCli::windowsWithoutDisplayEndWithOneLine_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("named");
    QTest::newRow("no display named") << QStringList{} << "DISPLAY";
    QTest::newRow("a display nobody serves") << QStringList{"DISPLAY=:97"} << "\":97\"";
    QTest::newRow("an empty display") << QStringList{"DISPLAY="} << "DISPLAY";
}

// Without a display the windows cannot start: one line says so and points to --cli, with the
// status that says "unavailable", instead of Qt's abort and its advice to reinstall.
void TestCli::windowsWithoutDisplayEndWithOneLine()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has its desktop: there is no display to miss");
#endif
    QFETCH(QStringList, environment);
    QFETCH(QString, named);
    const Result r = run({QStringLiteral("--simulate")}, {}, 0, environment);
    QCOMPARE(r.status, 69);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(QStringLiteral("--cli")), qPrintable(r.err));
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    QVERIFY(!r.err.contains(QStringLiteral("einstall")));
}

void TestCli::listPorts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("text") << QStringList{"--list-ports"};
    QTest::newRow("json") << QStringList{"--list-ports", "--json"};
    QTest::newRow("under a pattern") << QStringList{"--list-ports", "--port-pattern", "/x/{n}"};
}

// Whatever this machine has (what the list holds is tested against fake devices in
// tst_portdiscovery): the list ends with 0, says so when it is empty, and parses as JSON.
void TestCli::listPorts()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    if (arguments.contains(QStringLiteral("--json"))) {
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(r.out.join('\n').toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(json.isArray());
    } else {
        QVERIFY(!r.out.isEmpty());
        QVERIFY(r.out[0] == QStringLiteral("No serial port is present.") ||
                r.out[0].startsWith(QStringLiteral("Serial ports present")));
    }
    const Result help = run({QStringLiteral("--help")});
    QVERIFY(help.out.join('\n').contains(QStringLiteral("--list-ports")));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
