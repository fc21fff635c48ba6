// Text from outside the program (a Setting.ini that came with a copy, the arguments, the
// environment, the names the system gives) reaches a terminal only as the program shows outside
// text: no control character a terminal acts on, no directional control that turns the order
// of what the operator reads. The program's own line ends are the only control characters it
// prints, and on a terminal it prints no directional control at all.
#include "common/OutsideText.h"
#include "tests/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sets a window title, rings, paints the rest red; then a right-to-left override, a line
// separator, a right-to-left isolate, a right-to-left mark, an Arabic letter mark and a tab.
const QString Hostile =
    QStringLiteral("\x1b]0;pwn\x07\x1b[31mRED\u202e\u2028\u2067\u200f\u061c\tx");
// The same, as the program shows it.
const QString Shown =
    QStringLiteral("\\x1b]0;pwn\\x07\\x1b[31mRED\\u202e\\u2028\\u2067\\u200f\\u061c\\x09x");

bool isDirectionalControl(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// Why these bytes, printed to a terminal, could act on it or reorder what it shows; empty when
// they cannot.
QString terminalHazard(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7f)
            return QStringLiteral("byte 0x%1 at %2").arg(b, 2, 16, QLatin1Char('0')).arg(i);
    }
    const QString text = QString::fromUtf8(bytes);
    for (const QChar c : text) {
        if ((c.unicode() >= 0x80 && c.unicode() < 0xa0) || isDirectionalControl(c.unicode()))
            return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return {};
}

struct Outcome {
    int status = -1;
    QByteArray out, err;
};

Outcome runAt(const QString &program, const QStringList &arguments,
              const QMap<QString, QString> &environment)
{
    ProgramLaunch launch;
    launch.environment = environment;
    QProcess process;
    process.setProcessEnvironment(programEnvironment(launch));
    process.start(program, arguments);
    process.closeWriteChannel();
    Outcome outcome;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void eachCharacterAsItIsShown_data();
    void eachCharacterAsItIsShown();
    void systemBytesAsTheyAreShown_data();
    void systemBytesAsTheyAreShown();
    void outsideTextReachesTheTerminalShown_data();
    void outsideTextReachesTheTerminalShown();
};

// The rule itself: what acts on a terminal or on the order of the text reads as an escape;
// every other character, Persian words with their joiners among them, as it is.
void TestOutsideText::eachCharacterAsItIsShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "/dev/ttyUSB0 FTDI"
                           << "/dev/ttyUSB0 FTDI";
    QTest::newRow("C0 controls") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b\t\n\r")
                                 << "a\\x00b\\x1b\\x09\\x0a\\x0d";
    QTest::newRow("DEL and C1") << QStringLiteral("\u007f\u0085\u009b") << "\\x7f\\x85\\x9b";
    QTest::newRow("the ends of C1, and the no-break space after it")
        << QStringLiteral("\u0080\u009f\u00a0") << QStringLiteral("\\x80\\x9f\u00a0");
    QTest::newRow("marks") << QStringLiteral("\u200e\u200f\u061c") << "\\u200e\\u200f\\u061c";
    QTest::newRow("embeddings and overrides") << QStringLiteral("\u202a\u202b\u202c\u202d\u202e")
                                              << "\\u202a\\u202b\\u202c\\u202d\\u202e";
    QTest::newRow("isolates") << QStringLiteral("\u2066\u2067\u2068\u2069")
                              << "\\u2066\\u2067\\u2068\\u2069";
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029") << "a\\u2028b\\u2029";
    QTest::newRow("a lone surrogate") << QString(QChar(0xd800)) << "\\ud800";
    // A high surrogate pairs with a low one only: the character after it stays.
    QTest::newRow("a high surrogate before a letter")
        << QString(QChar(0xd800)) + QStringLiteral("x") << "\\ud800x";
    QTest::newRow("a high surrogate before another pair")
        << QString(QChar(0xd83d)) + QStringLiteral("\U0001F50C")
        << QStringLiteral("\\ud83d\U0001F50C");
    QTest::newRow("a low surrogate before a high one")
        << QString(QChar(0xdc00)) + QChar(0xd800) << "\\udc00\\ud800";
    QTest::newRow("Persian with a zero-width non-joiner")
        << QStringLiteral("مي\u200cشود ۳") << QStringLiteral("مي\u200cشود ۳");
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("\U0001F50C") << QStringLiteral("\U0001F50C");
}

void TestOutsideText::eachCharacterAsItIsShown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(cid::shownText(text), shown);
    QCOMPARE(cid::shownText(shown), shown); // shown twice reads the same
}

// Bytes the system gives: UTF-8 where they are, each byte of anything else as \xNN.
void TestOutsideText::systemBytesAsTheyAreShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("/tmp/\xd9\xbe\xd9\x88\xd8\xb1\xd8\xaa")
                           << QStringLiteral("/tmp/پورت");
    QTest::newRow("Latin-1") << QByteArray("/tmp/caf\xe9/") << "/tmp/caf\\xe9/";
    QTest::newRow("a cut sequence") << QByteArray("a\xe2\x80") << "a\\xe2\\x80";
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf";
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
    QTest::newRow("beyond Unicode") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80";
    QTest::newRow("controls and an override in UTF-8")
        << QByteArray("x\x1b[2J\xe2\x80\xae") << "x\\x1b[2J\\u202e";
}

void TestOutsideText::systemBytesAsTheyAreShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(cid::shownBytes(bytes), shown);
}

// Every way outside text comes in, to the message that names it. "@" stands for a folder of
// the test's own, where nothing is.
void TestOutsideText::outsideTextReachesTheTerminalShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("settingsFile"); // beside a copy of the program; null: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("plainFile"); // made before the run; empty: none

    const QStringList nowhere{QStringLiteral("--port-pattern"), QStringLiteral("@/port{n}")};
    QTest::newRow("port stored in Setting.ini")
        << QStringList{"--cli"} + nowhere << QStringList{}
        << "[Setting]\nCallerIDPort=" + Hostile.toUtf8() + "\n"
        << 2 << QString();
    QTest::newRow("same, in Persian")
        << QStringList{"--cli"} + nowhere << QStringList{"LANGUAGE=fa"}
        << "[Setting]\nCallerIDPort=" + Hostile.toUtf8() + "\n"
        << 2 << QString();
    QTest::newRow("--port") << QStringList{"--cli", "--port", Hostile} + nowhere << QStringList{}
                            << QByteArray() << 2 << QString();
    QTest::newRow("--port, in Persian")
        << QStringList{"--cli", "--port", Hostile} + nowhere << QStringList{"LANGUAGE=fa"}
        << QByteArray() << 2 << QString();
    QTest::newRow("--port-pattern")
        << QStringList{"--cli", "--port", "3", "--port-pattern", "@/" + Hostile + "{n}"}
        << QStringList{} << QByteArray() << 2 << QString();
    QTest::newRow("CID_PORT_PATTERN")
        << QStringList{"--cli", "--port", "3"}
        << QStringList{"CID_PORT_PATTERN=@/" + Hostile + "{n}"} << QByteArray() << 2 << QString();
    QTest::newRow("--log") << QStringList{"--cli", "--log", "@/x" + Hostile + "/y"} << QStringList{}
                           << QByteArray() << 64 << QString();
    QTest::newRow("unknown argument") << QStringList{"--cli", "--x" + Hostile} << QStringList{}
                                      << QByteArray() << 64 << QString();
    QTest::newRow("--protocol") << QStringList{"--cli", "--protocol", Hostile} << QStringList{}
                                << QByteArray() << 64 << QString();
    QTest::newRow("--baud") << QStringList{"--cli", "--baud", Hostile} << QStringList{}
                            << QByteArray() << 64 << QString();
    QTest::newRow("--simulate") << QStringList{"--cli", "--simulate=" + Hostile} << QStringList{}
                                << QByteArray() << 64 << QString();
    // The windows name the display they could not open.
    QTest::newRow("DISPLAY") << QStringList{} << QStringList{"DISPLAY=" + Hostile} << QByteArray()
                             << 69 << QString();
    // A file where the temporary folder should be.
    QTest::newRow("TMPDIR of the simulated unit")
        << QStringList{"--cli", "--simulate"} << QStringList{"TMPDIR=@/" + Hostile} << QByteArray()
        << 5 << "@/" + Hostile;
}

void TestOutsideText::outsideTextReachesTheTerminalShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, settingsFile);
    QFETCH(int, status);
    QFETCH(QString, plainFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!plainFile.isEmpty()) {
        QFile file(plainFile.replace(QLatin1Char('@'), dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), dir.path());
    QMap<QString, QString> variables;
    for (const QString &setting : environment)
        variables.insert(setting.section(QLatin1Char('='), 0, 0),
                         setting.section(QLatin1Char('='), 1).replace(u'@', dir.path()));
    QString program = QStringLiteral(CID_SETUP_BIN);
    if (!settingsFile.isNull()) {
        // A portable copy, with the Setting.ini that came with it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("copy")));
        program = dir.filePath(QStringLiteral("copy/cid-setup"));
        QVERIFY(QFile::copy(QStringLiteral(CID_SETUP_BIN), program));
        QFile file(dir.filePath(QStringLiteral("copy/Setting.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(settingsFile), settingsFile.size());
    }

    const Outcome outcome = runAt(program, arguments, variables);
    QCOMPARE(outcome.status, status);
    const QString out = terminalHazard(outcome.out);
    QVERIFY2(out.isEmpty(), qPrintable(out + QStringLiteral(" on standard output")));
    const QString err = terminalHazard(outcome.err);
    QVERIFY2(err.isEmpty(), qPrintable(err + QStringLiteral(" on standard error")));
    // Shown, not dropped: the operator sees what came in.
    QVERIFY2(QString::fromUtf8(outcome.err).contains(Shown), outcome.err.constData());
}

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_OutsideText.moc"
