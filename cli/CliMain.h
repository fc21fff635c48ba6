#pragma once

namespace cid {

struct ProgramOptions;

// The headless mode: the same run and retry flow as the window, in a terminal. Returns the
// exit status (session/ExitStatus.h).
int runCli(int argc, char *argv[], const ProgramOptions &options);

} // namespace cid
