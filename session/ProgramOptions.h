#pragma once

#include "config/CommandCodes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cid {

// What the command line asks for. Parsed before any Qt application object exists, so that
// --help, --version and the headless mode need no display.
struct ProgramOptions {
    bool cli = false;
    bool help = false;
    bool version = false;
    bool listPorts = false;               // --list-ports
    bool json = false;                    // --json, with --list-ports
    std::optional<QString> portText;      // --port: converted like the port dialog's text
    int protocolIndex = DefaultProtIndex; // --protocol N: list index N - 1
    int baudIndex = DefaultBaudIndex;     // --baud RATE: its place in the baud list
    QString portPattern;                  // --port-pattern, else CID_PORT_PATTERN
    QString logPath;                      // --log
    std::optional<QString> simulate;      // --simulate[=SCENARIO]
    QString error;                        // set when the arguments are wrong

    static ProgramOptions parse(const QStringList &arguments);
    static QString usage();
    // One line for standard error when the arguments are wrong: what is wrong, and where help is.
    QString errorLine() const;
};

} // namespace cid
