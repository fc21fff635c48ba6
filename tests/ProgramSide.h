#pragma once

// The program's end of a simulated unit's line, for the unit's own tests: a serial link that
// collects every piece it receives (threshold 1), sends commands and waits for quiet.

#include "serial/SerialLink.h"
#include "sim/UnitBehaviour.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTest>

struct ProgramSide {
    cid::SerialLink link;
    QString received;
    int pieces = 0;

    ProgramSide()
    {
        QObject::connect(&link, &cid::SerialLink::OnComm, &link, [this] {
            if (link.CommEvent() == cid::SerialLink::ComEvReceive) {
                received += link.Input();
                ++pieces;
            }
        });
    }
    void send(char command, int times = 200)
    {
        for (int i = 0; i < times; ++i)
            QVERIFY(link.Output(QString(QLatin1Char(command))));
    }
    // Waits until at least `expect` characters have come, then until nothing more has come for
    // `quietMs`; at most `deadlineMs` in all (the test then finds less than it expects, or more
    // while bytes keep coming). The unit answers a burst some time after its end, and longer
    // on a loaded machine: a quiet time alone, counted from the burst, can end before the
    // answer has begun.
    void settle(qsizetype expect = 0, int quietMs = 200, int deadlineMs = 30000)
    {
        const QDeadlineTimer deadline(deadlineMs);
        while (received.size() < expect && !deadline.hasExpired())
            QTest::qWait(10);
        qsizetype before = -1;
        while (before != received.size() && !deadline.hasExpired()) {
            before = received.size();
            QTest::qWait(quietMs);
        }
    }
};

// Lines 1 to n.
inline QList<int> linesUpTo(int n)
{
    QList<int> lines;
    for (int line = 1; line <= n; ++line)
        lines.append(line);
    return lines;
}

// What the unit answers for these lines: "L<line> PR=<value>\r\n" or "L<line> BR=<value>\r\n".
inline QString records(const char *kind, int value, const QList<int> &lines)
{
    QString out;
    for (int line : lines)
        out += QStringLiteral("L%1 %2=%3\r\n").arg(line).arg(QLatin1String(kind)).arg(value);
    return out;
}

// A unit that answers at once talks while the codes still come: the reply goes out before the
// burst has ended, whole or one record per code, or one byte per write. The cases: a scenario,
// how many lines answer, and how many writes the unit makes for its reply (-1: after the burst,
// as by default).
inline void addAnswerTimingRows()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("writes");
    QTest::newRow("at once") << "at-once" << 8 << 1;
    QTest::newRow("interleaved") << "interleaved" << 8 << 8;
    QTest::newRow("interleaved, three lines") << "interleaved,lines=3" << 3 << 3;
    QTest::newRow("at once, one byte") << "at-once,one-byte,lines=2" << 2 << 18;
    QTest::newRow("later, by default") << "" << 8 << -1;
}

// What a unit does around a burst of codes: "s" for each write of its own, "e" where the
// burst ended.
struct UnitEvents {
    QString text;

    explicit UnitEvents(cid::sim::UnitBehaviour &unit)
    {
        QObject::connect(&unit, &cid::sim::UnitBehaviour::bytesSent, &unit,
                         [this] { text += QLatin1Char('s'); });
        QObject::connect(&unit, &cid::sim::UnitBehaviour::burstEnded, &unit,
                         [this] { text += QLatin1Char('e'); });
    }
};

// After the protocol code 2: every line's record arrived, in order, and the unit wrote them as
// the row of addAnswerTimingRows says.
inline void verifyAnswerTiming(const QString &received, int lines, const UnitEvents &events,
                               int writes)
{
    QCOMPARE(received, records("PR", 2, linesUpTo(lines)));
    if (writes < 0) {
        QCOMPARE(events.text, QStringLiteral("es"));
        return;
    }
    QVERIFY2(events.text.startsWith(QLatin1Char('s')), qPrintable(events.text));
    QCOMPARE(events.text.count(QLatin1Char('s')), writes);
    QCOMPARE(events.text.count(QLatin1Char('e')), 1);
}
