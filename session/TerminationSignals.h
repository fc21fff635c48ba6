#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace cid {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM (Ctrl+C, kill, a closed
// terminal, Ctrl+\, and the user and alarm signals that scripts send) end the program the
// orderly way. The handler only notes the signal; the event loop then tells `received`, so that the
// owner closes the port (its line settings restored, its lock released) and removes what it made
// before the program ends with 128 + the signal's number. Code that runs without an event loop
// asks pending() at its stages. SIGPIPE is ignored: a closed output loses the output, not the
// run. One object at a time; the signals' former handling is restored when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // The first signal noted, or 0.
    static int pending();
    // What the program's status is after that signal: 128 + its number.
    static int statusFor(int signal) { return 128 + signal; }

signals:
    void received(int signal);

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> notifier_;
};

// Standard input, output and error that are closed at start are opened on the null device, so
// that nothing the program opens later takes their numbers (console text would land in that
// file, a closed input would never end). Call first thing in main.
void openMissingStandardStreams();

} // namespace cid
