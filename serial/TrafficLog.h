#pragma once

#include <QFile>
#include <QObject>
#include <QString>

namespace cid {

class SerialLink;
struct SerialError;

// A record, for support, of everything that crosses the serial line: one line per chunk sent
// or received (local time to the millisecond, direction, byte count, hex, printable text),
// and one per port opening, closing and failure. Appends to the file; each line is written
// whole as it happens, so the record survives a crash.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    explicit TrafficLog(const QString &path, QObject *parent = nullptr);

    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }

    // Records this link's traffic from now on.
    void attach(SerialLink &link);

private:
    void note(const QString &text);
    void bytes(const char *direction, const QByteArray &data);
    void error(const char *what, const SerialError &error);

    QFile file_;
};

} // namespace cid
