#pragma once

namespace cid {

struct ProgramOptions;

// The headless mode: the same run and retry flow as the window, in a terminal. Returns the
// exit status (session/ExitStatus.h). outputClosed: standard output was closed at the start.
int runCli(int argc, char *argv[], const ProgramOptions &options, bool outputClosed = false);

} // namespace cid
