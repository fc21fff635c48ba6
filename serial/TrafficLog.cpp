#include "serial/TrafficLog.h"

#include "common/ByteText.h"
#include "serial/SerialLink.h"

#include <QDateTime>

namespace cid {

TrafficLog::TrafficLog(const QString &path, QObject *parent) : QObject(parent), file_(path)
{
    file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void TrafficLog::attach(SerialLink &link)
{
    connect(&link, &SerialLink::sent, this, [this](const QByteArray &b) { bytes("tx", b); });
    connect(&link, &SerialLink::received, this, [this](const QByteArray &b) { bytes("rx", b); });
    connect(&link, &SerialLink::portOpened, this, [this, &link](const QString &device) {
        note(QStringLiteral("open %1 port %2 %3 threshold %4")
                 .arg(device)
                 .arg(link.CommPort())
                 .arg(link.Settings())
                 .arg(link.RThreshold()));
    });
    connect(&link, &SerialLink::portClosed, this, [this] { note(QStringLiteral("close")); });
    connect(&link, &SerialLink::openFailed, this,
            [this](const SerialError &e) { error("open failed", e); });
    connect(&link, &SerialLink::linkLost, this,
            [this](const SerialError &e) { error("link lost", e); });
}

void TrafficLog::note(const QString &text)
{
    if (!file_.isOpen())
        return;
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    file_.write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
}

void TrafficLog::bytes(const char *direction, const QByteArray &data)
{
    note(QStringLiteral("%1 %2 %3 |%4|")
             .arg(QLatin1String(direction))
             .arg(data.size())
             .arg(hexText(data), printableText(data)));
}

void TrafficLog::error(const char *what, const SerialError &e)
{
    note(QStringLiteral("%1: %2").arg(
        QLatin1String(what), e.detail().replace(QLatin1Char('\n'), QStringLiteral(" | "))));
}

} // namespace cid
