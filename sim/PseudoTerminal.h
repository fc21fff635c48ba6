#pragma once

#include <QByteArray>
#include <QString>

namespace cid::sim {

// A POSIX pseudo-terminal whose master side this object owns. The other side is a terminal
// device that any serial program can open as if it were a serial port.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();

    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString errorString() const { return error_; }

    // The path of the terminal side, e.g. /dev/pts/4.
    QString devicePath() const { return device_; }
    // A symbolic link at this path to the terminal side. Replaces only a link to a terminal
    // that is gone (one a unit left behind), never a running unit's link or anything else;
    // removed again when the terminal closes, if it is still this terminal's.
    bool linkAt(const QString &path);

    int masterFd() const { return master_; }

    // Writes all of the bytes to the terminal side's reader. While the terminal's buffer is
    // full it waits with the event loop running (the reader may be this very process); false,
    // with errorString(), when the bytes are not all taken within timeoutMs.
    bool write(const QByteArray &bytes, int timeoutMs = 30000);
    // What the terminal side has written so far, without waiting.
    QByteArray readAvailable();
    // Reads until `count` bytes have come or `timeoutMs` has passed, running the event loop
    // meanwhile; returns early when the terminal side is not held open. Tests read what the
    // program sent with it, and check the line settings below.
    QByteArray readFor(qsizetype count, int timeoutMs);

    // The terminal side's line settings as its user set them.
    struct LineSettings {
        int baud = 0;
        char parity = 'N';
        int dataBits = 0;
        int stopBits = 0;
        bool hardwareFlow = false;
        bool softwareFlow = false;
    };
    LineSettings lineSettings() const;

    // Closes the master side: the terminal side's user sees the device go away.
    void close();

private:
    int master_ = -1;
    QString device_;
    QString link_;
    QString error_;
};

} // namespace cid::sim
