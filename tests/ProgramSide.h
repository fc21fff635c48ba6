#pragma once

// The program's end of a simulated unit's line, for the unit's own tests: a serial link that
// collects every piece it receives (threshold 1), sends commands and waits for quiet.

#include "serial/SerialLink.h"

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
    // Waits until nothing more has come for `quietMs`.
    void settle(int quietMs = 200)
    {
        qsizetype before = -1;
        while (before != received.size()) {
            before = received.size();
            QTest::qWait(quietMs);
        }
    }
};

// What the unit answers for these lines: "L<line> PR=<value>\r\n" or "L<line> BR=<value>\r\n".
inline QString records(const char *kind, int value, const QList<int> &lines)
{
    QString out;
    for (int line : lines)
        out += QStringLiteral("L%1 %2=%3\r\n").arg(line).arg(QLatin1String(kind)).arg(value);
    return out;
}
