#pragma once

#include <QList>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace cid {

// Signals that end a program the orderly way. The handler only notes the signal and wakes the
// event loop through a pipe; the loop then tells `received`, so that the owner can undo what
// it set up (close the port with its line settings restored and its lock released, remove
// what it made) before the program ends. Code that runs without an event loop asks pending()
// at its stages. One object at a time; the signals' former handling is restored when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Every signal that can be caught and whose default action ends a process without a
    // fault: Ctrl+C, kill, a closed terminal, Ctrl+\, the user, alarm and timer signals that
    // scripts and tools send, the CPU limit, I/O and power signals, the real-time signals.
    static QList<int> endings();

    // The program's: endings(), with SIGPIPE and SIGXFSZ ignored: a closed output and a file
    // over its size limit fail the write that meets them, which the program tells and goes on
    // from, instead of ending it.
    explicit TerminationSignals(QObject *parent = nullptr);
    // These signals only; the others keep their handling.
    explicit TerminationSignals(const QList<int> &handled, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the signals could not be taken over (no pipe to wake the loop with).
    bool isActive() const { return notifier_ != nullptr; }

    // The first signal noted, or 0.
    static int pending();
    // The program's status after that signal: 128 + its number.
    static int statusFor(int signal) { return 128 + signal; }

signals:
    void received(int signal);

private:
    struct Former;

    void onReadable();

    std::unique_ptr<Former> former_; // each signal's handling before, restored at the end
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace cid
