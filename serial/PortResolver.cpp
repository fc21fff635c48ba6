#include "serial/PortResolver.h"

#include <QFileInfo>

namespace cid {

QString portDevicePath(int portNumber, const QString &pattern)
{
    if (portNumber < 1)
        return {};
    const QString number = QString::number(portNumber);
    if (!pattern.isEmpty()) {
        QString path = pattern;
        return path.replace(QStringLiteral("{n}"), number);
    }
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM") + number;
#else
    const QString index = QString::number(portNumber - 1);
    const QString candidates[] = {QStringLiteral("/dev/ttyUSB") + index,
                                  QStringLiteral("/dev/ttyACM") + index,
                                  QStringLiteral("/dev/ttyS") + index};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return candidates[0];
#endif
}

} // namespace cid
