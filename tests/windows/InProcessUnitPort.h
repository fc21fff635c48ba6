#pragma once

// The unit's end of the cable for tests where there are no pseudo-terminals: an in-process
// line that the link opens whatever the port number.

#include "serial/InProcessPort.h"
#include "serial/SerialLink.h"
#include "serial/UnitLine.h"

#include <QDeadlineTimer>
#include <QTest>

// The far end as a test drives it: what it writes reaches the program, and what the program
// wrote can be read.
class LineEnd {
public:
    LineEnd()
    {
        QObject::connect(&port_, &cid::InProcessPort::programWrote, &port_,
                         [this](const QByteArray &bytes) { written_ += bytes; });
    }
    cid::InProcessPort &port() { return port_; }

    bool write(const QByteArray &bytes)
    {
        if (!port_.isOpen())
            return false;
        port_.deliver(bytes);
        return true;
    }
    // What the program wrote, once `count` bytes have come or `timeoutMs` has passed.
    QByteArray readFor(qsizetype count, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (written_.size() < count && !deadline.hasExpired())
            QTest::qWait(5);
        const QByteArray bytes = written_.left(count);
        written_.remove(0, bytes.size());
        return bytes;
    }
    void close() { port_.setPluggedIn(false); }

private:
    cid::InProcessPort port_;
    QByteArray written_;
};

class UnitPort {
public:
    explicit UnitPort(int port = 7) : port_(port) { plugIn(); }

    QString pattern() const { return QStringLiteral("in-process unit"); }
    QString path() const { return pattern(); }
    int port() const { return port_; }
    LineEnd &unit() { return unit_; }

    bool plugIn()
    {
        unit_.port().setPluggedIn(true);
        return true;
    }
    void unplug() { unit_.close(); }

    // Configures the link as the port dialog does (57600,N,8,1, threshold = port number, no
    // handshaking) and opens it.
    bool open(cid::SerialLink &link)
    {
        link.setPortPattern(pattern());
        link.setInProcessPort(&unit_.port());
        return cid::openUnitLine(link, port_);
    }

private:
    int port_;
    LineEnd unit_;
};
