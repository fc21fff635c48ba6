#include "serial/SerialError.h"

#include <QStringList>

namespace cid {

QString SerialError::detail() const
{
    QStringList lines;
    if (!device.isEmpty())
        lines << device;
    if (!reason.isEmpty())
        lines << reason;
    if (!fix.isEmpty())
        lines << fix;
    return lines.join(QLatin1Char('\n'));
}

} // namespace cid
