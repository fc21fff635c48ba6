#pragma once

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace cid {

class SerialLink;
struct SerialError;

// A record, for support, of everything that crosses the serial line: one line per chunk
// received and per step of writes sent (local time to the millisecond, direction, byte count,
// hex, printable text), and one per port opening, closing and failure. Each line is written
// whole, so the record survives a crash.
//
// The program sends a command as 200 writes of one byte each. The writes made in one go, before
// the event loop runs again, are one step and take one line: "tx 200 x 31 |1|" for the same
// write 200 times, the bytes in a row as for a received chunk when the writes differ, and a
// single write as it is. A step's line waits only while the step goes on: it is written when
// control returns to the event loop, and before any other line, when the port closes, and when
// the log ends, whichever comes first.
//
// It never stalls or corrupts the run:
// - it goes only to a regular file (appended to, or created), or to standard error ("-");
//   a FIFO, a device (the unit's own port among them) or anything else is refused before it is
//   opened for writing;
// - on standard error a line that cannot be written at once (a reader that stopped reading) is
//   dropped, never waited for;
// - every text from outside (device paths, the system's reasons) is shown like the unit's
//   bytes, printable ASCII only, so nothing can forge a line;
// - a unit that floods the line gets its first ReceivedBudget bytes after each opening logged;
//   beyond that received chunks are counted, and the count is logged when the port closes.
// A write that fails (a full disk) is reported once through writeFailed, and logging goes on.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ReceivedBudget = qint64{256} * 1024;
    static constexpr qsizetype BytesPerLine = 512; // longer chunks take several lines

    // The log at this path ("-": standard error), or nothing with the reason in error.
    static std::unique_ptr<TrafficLog> open(const QString &path, QString *error);
    ~TrafficLog() override;

    // Records this link's traffic from now on.
    void attach(SerialLink &link);
    // A write has failed since the log was opened.
    bool hasFailed() const { return failed_; }

signals:
    // The first write that fails, with the system's reason; later failures are not told again.
    void writeFailed(const QString &reason);

private:
    TrafficLog() = default;

    void note(const QString &text);
    void line(const QString &stamp, const QString &text);
    void bytes(const QString &stamp, const char *direction, const QByteArray &data);
    void sent(const QByteArray &data);
    void writeSentStep();
    void received(const QByteArray &data);
    void error(const char *what, const SerialError &error);
    void write(const QByteArray &line);
    void opened(const SerialLink &link, const QString &device);
    void closed();

    QFile file_;
    bool toStandardError_ = false;
    bool failed_ = false;
    qint64 receivedSinceOpen_ = 0;
    qint64 unloggedBytes_ = 0;
    qint64 unloggedChunks_ = 0;
    qint64 droppedLines_ = 0; // standard error was not ready for them

    // The step of writes under way: when it began, its first write and how often that came in
    // a row, and every byte of it once a different write has come.
    struct SentStep {
        QString stamp;
        QByteArray write;
        qint64 repeats = 0;
        std::optional<QByteArray> mixed;
    };
    std::optional<SentStep> step_;
    bool stepEndPosted_ = false; // a call to writeSentStep() waits in the event loop
};

} // namespace cid
