#pragma once

// What a program leaves on the unit's end of the cable: the line settings of the terminal (a
// port closed the right way gives them back as they were) and the lock files that name it.

#include "sim/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <termios.h>

inline termios lineOf(const cid::sim::PseudoTerminal &terminal)
{
    termios settings{};
    ::tcgetattr(terminal.masterFd(), &settings);
    return settings;
}

inline bool sameLine(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
           ::cfgetospeed(&a) == ::cfgetospeed(&b) &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The lock files that name this device, in the places Qt Serial Port puts them.
inline QStringList locksFor(const QString &device)
{
    QString name = device;
    name.remove(QRegularExpression(QStringLiteral("^/dev/")));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const QString &dir :
         {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp")}) {
        const QString path = QDir(dir).filePath(QStringLiteral("LCK..") + name);
        if (QFile::exists(path))
            found << path;
    }
    return found;
}
