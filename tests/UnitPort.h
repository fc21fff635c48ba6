#pragma once

// The unit's end of the cable for tests: a pseudo-terminal standing where a port number's
// device would be, in a scratch folder that the port pattern points into.

#include "serial/SerialLink.h"
#include "serial/UnitLine.h"

#ifdef Q_OS_WIN
#include "tests/windows/InProcessUnitPort.h"
#else
#include "sim/PseudoTerminal.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class UnitPort {
public:
    explicit UnitPort(int port = 7) : port_(port) { plugIn(); }

    // The pattern under which port numbers resolve into the scratch folder.
    QString pattern() const { return dir_.filePath(QStringLiteral("port{n}")); }
    QString path() const { return dir_.filePath(QStringLiteral("port%1").arg(port_)); }
    int port() const { return port_; }
    cid::sim::PseudoTerminal &unit() { return *unit_; }

    bool plugIn()
    {
        unit_ = std::make_unique<cid::sim::PseudoTerminal>();
        return unit_->linkAt(path());
    }
    void unplug() { unit_->close(); }

    // Configures the link as the port dialog does (57600,N,8,1, threshold = port number, no
    // handshaking) and opens it.
    bool open(cid::SerialLink &link) const
    {
        link.setPortPattern(pattern());
        return cid::openUnitLine(link, port_);
    }

private:
    QTemporaryDir dir_;
    int port_;
    std::unique_ptr<cid::sim::PseudoTerminal> unit_;
};

// The terminal side is set as the unit needs it: 57600 baud, 8 data bits, no parity, 1 stop
// bit, no flow control.
inline void verifyUnitLineSettings(const cid::sim::PseudoTerminal &unit)
{
    const auto line = unit.lineSettings();
    QCOMPARE(line.baud, 57600);
    QCOMPARE(line.parity, 'N');
    QCOMPARE(line.dataBits, 8);
    QCOMPARE(line.stopBits, 1);
    QVERIFY(!line.hardwareFlow);
    QVERIFY(!line.softwareFlow);
}

#endif
