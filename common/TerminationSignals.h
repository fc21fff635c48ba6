#pragma once

#include <QObject>

#include <initializer_list>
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
    // The program's: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM (Ctrl+C,
    // kill, a closed terminal, Ctrl+\, and the user and alarm signals that scripts send).
    // SIGPIPE is ignored: a closed output loses the output, not the run.
    explicit TerminationSignals(QObject *parent = nullptr);
    // These signals only; SIGPIPE keeps its handling.
    explicit TerminationSignals(std::initializer_list<int> handled, QObject *parent = nullptr);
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
