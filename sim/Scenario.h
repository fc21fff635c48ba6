#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cid::sim {

// How the simulated unit behaves. Written as a comma-separated list of words and
// word=number settings, e.g. "lines=3,chunked" or "unplug-after-bytes=250,replug-ms=2000";
// the empty text is the default: all eight lines confirm every command.
struct Scenario {
    int lines = 8;               // lines 1..lines answer (0: the unit stays silent)
    int mismatchLine = 0;        // this line reports a value other than the one asked for
    int protocolRefusedLine = 0; // this line reports another protocol and no baud rate
    bool protocolOnly = false;   // baud-rate commands get no answer
    bool chunked = false;        // replies come in small pieces with pauses between
    bool atOnce = false;         // the answer goes out at a burst's first code, not after it
    bool interleaved = false;    // one record after each code of a burst, from the first on
    bool oneByte = false;        // replies go out one byte per write, a few ms apart
    bool noise = false;          // junk without a capital "L" between the records
    bool garble = false;         // after a baud command other than 57600 ("J") the replies
                                 // come at the new rate (garbled here) until a replug
    bool flood = false;          // random bytes, without pause, from the first command on
    bool floodMax = false;       // the same as fast as the line takes them (megabytes a second)
    int replyDelayMs = 100;      // from the end of a command burst to the first reply byte
    int unplugAfterBytes = -1;   // unplugged once this many bytes came in (-1: never)
    int unplugAfterMs = -1;      // unplugged this long after the port was first opened
    int replugMs = 1000;         // plugged in again this long after an unplug (-1: never)

    // The scenario a text names, or nothing with the reason in error.
    static std::optional<Scenario> parse(const QString &text, QString *error = nullptr);
    // One line per word, for --help texts.
    static QStringList help();
};

} // namespace cid::sim
