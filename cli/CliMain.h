#pragma once

namespace cid {

struct ProgramOptions;

// The headless mode: the same run and retry flow as the window, in a terminal. Returns the
// exit status: 0 success, 1 left from the retry panel, 2 the port could not be opened.
int runCli(int argc, char *argv[], const ProgramOptions &options);

} // namespace cid
