// The traffic log against the writes it records: a step of writes is one line, while each
// write still goes to the line on its own.
#include "config/ConfigController.h"
#include "serial/InProcessPort.h"
#include "serial/SerialLink.h"
#include "serial/TrafficLog.h"
#include "tests/FakeForm1View.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace cid;

namespace {

// The program's end of an in-process line that keeps the size of every write made to it.
class CountingPort : public InProcessPort {
public:
    QList<qint64> writes;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        writes << size;
        return InProcessPort::writeData(data, size);
    }
};

const QRegularExpression Stamped(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} (.+)$)"));

// The log's lines without their time stamps; a line without one is kept whole, to show.
QStringList logged(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no log)")};
    QStringList out;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = Stamped.match(line);
        out << (match.hasMatch() ? match.captured(1) : line);
    }
    return out;
}

// A chunk's line as the log writes it, for printable bytes.
QString chunk(const QByteArray &bytes)
{
    QStringList hex;
    for (const char byte : bytes)
        hex << QString::number(uchar(byte), 16).rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("tx %1 %2 |%3|")
        .arg(bytes.size())
        .arg(hex.join(QLatin1Char(' ')), QString::fromLatin1(bytes));
}

// A log on a link open on an in-process line.
struct LoggedLink {
    CountingPort port;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("traffic.log"));
    std::unique_ptr<TrafficLog> log;

    explicit LoggedLink(SerialLink &link)
    {
        link.setInProcessPort(&port);
        QString error;
        log = TrafficLog::open(path, &error);
        if (!log)
            qFatal("cannot open the log: %s", qPrintable(error));
        if (!link.setPortOpen(true))
            qFatal("cannot open the line: %s", qPrintable(link.lastError().detail()));
        log->attach(link); // from here on: the opening is not part of what the tests compare
    }
};

} // namespace

class TestTrafficLog : public QObject {
    Q_OBJECT
private slots:
    void commandIsOneLineOfOneByteWrites_data();
    void commandIsOneLineOfOneByteWrites();
    void linesFollowTheSteps_data();
    void linesFollowTheSteps();
};

// The run's own step: the command's 200 writes reach the line one byte each, and the log shows
// them as one line.
void TestTrafficLog::commandIsOneLineOfOneByteWrites_data()
{
    QTest::addColumn<bool>("baudRate");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("line");
    QTest::newRow("protocol 1") << false << 0 << "tx 200 x 31 |1|";
    QTest::newRow("protocol 8") << false << 7 << "tx 200 x 38 |8|";
    QTest::newRow("34800") << true << 5 << "tx 200 x 49 |I|";
}

void TestTrafficLog::commandIsOneLineOfOneByteWrites()
{
    QFETCH(bool, baudRate);
    QFETCH(int, index);
    QFETCH(QString, line);
    FakeForm1View view;
    ConfigController controller(view);
    controller.Load();
    LoggedLink logged(controller.MSComm1());
    if (baudRate) {
        view.baud = index;
        controller.SendBaudCode();
    } else {
        view.prot = index;
        controller.SendProtCode();
    }
    QCOMPARE(logged.port.writes, QList<qint64>(200, 1));
    QTRY_COMPARE_WITH_TIMEOUT(::logged(logged.path), QStringList{line}, 10000);
}

// Scripts of writes and what comes between them, and the lines they leave:
//   TEXT*N  the text written N times in a row ("1*200": 200 writes of "1")
//   loop    the event loop runs (the step under way ends)
//   rx      the program reads what the unit sent ("L1", waiting before the script starts)
//   close   the port closes
//   end     the log ends (the program exits)
void TestTrafficLog::linesFollowTheSteps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");
    const QString close = QStringLiteral("close");
    QTest::newRow("a single write, as always")
        << "1*1 loop" << QStringList{QStringLiteral("tx 1 31 |1|")};
    QTest::newRow("steps end where the event loop runs")
        << "1*200 loop 1*200 loop G*200 loop"
        << QStringList{QStringLiteral("tx 200 x 31 |1|"), QStringLiteral("tx 200 x 31 |1|"),
                       QStringLiteral("tx 200 x 47 |G|")};
    QTest::newRow("a received chunk between the writes")
        << "1*3 rx 1*2 loop"
        << QStringList{QStringLiteral("tx 3 x 31 |1|"), QStringLiteral("rx 2 4c 31 |L1|"),
                       QStringLiteral("tx 2 x 31 |1|")};
    QTest::newRow("written before the port closes")
        << "1*200 close" << QStringList{QStringLiteral("tx 200 x 31 |1|"), close};
    QTest::newRow("written when the log ends")
        << "1*5 end" << QStringList{QStringLiteral("tx 5 x 31 |1|")};
    QTest::newRow("different bytes in one step")
        << "1*2 2*1 1*1 \r*1 loop" << QStringList{QStringLiteral("tx 5 31 31 32 31 0d |1121.|")};
    QTest::newRow("the same longer write")
        << "ab*3 loop" << QStringList{QStringLiteral("tx 3 x 61 62 |ab|")};
    QTest::newRow("different writes, longer than a line")
        << "1*300 2*300 loop"
        << QStringList{chunk(QByteArray(300, '1') + QByteArray(212, '2')),
                       chunk(QByteArray(88, '2'))};
}

void TestTrafficLog::linesFollowTheSteps()
{
    QFETCH(QString, script);
    QFETCH(QStringList, lines);
    SerialLink link;
    LoggedLink logged(link);
    logged.port.deliver("L1");
    QTRY_COMPARE_WITH_TIMEOUT(link.InBufferCount(), qint64(2), 10000);

    QList<qint64> writes; // what the script wrote, one entry per write
    for (const QString &step : script.split(QLatin1Char(' '))) {
        if (step == QLatin1String("loop")) {
            QCoreApplication::processEvents();
        } else if (step == QLatin1String("rx")) {
            QCOMPARE(link.Input(), QStringLiteral("L1"));
        } else if (step == QLatin1String("close")) {
            QVERIFY(link.setPortOpen(false));
        } else if (step == QLatin1String("end")) {
            logged.log.reset();
        } else {
            const qsizetype times = step.lastIndexOf(QLatin1Char('*'));
            const QString text = step.first(times);
            for (int i = step.sliced(times + 1).toInt(); i > 0; --i) {
                QVERIFY(link.Output(text));
                writes << text.size();
            }
        }
    }
    QCOMPARE(logged.port.writes, writes);
    QTRY_COMPARE_WITH_TIMEOUT(::logged(logged.path), lines, 10000);
}

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_TrafficLog.moc"
