#pragma once

// How the program ends, for scripts. The usage text and the README list the same.
namespace cid::ExitStatus {

inline constexpr int Success = 0;
inline constexpr int LeftOnRetry = 1;   // the headless mode was left from the retry panel
inline constexpr int PortNotOpened = 2; // the port could not be opened at the start
inline constexpr int LogNotWritten = 3; // the run succeeded, but the traffic log lost lines
// Standard output lost (a full disk, a closed stream, a reader that went away): after a run that
// succeeded, or with --help, --version and --list-ports.
inline constexpr int OutputNotWritten = 4;
inline constexpr int NoSimulation = 5;    // the simulated unit could not start
inline constexpr int WrongArguments = 64; // also a traffic log that is not a regular file
// A signal n (Ctrl+C, kill, a closed terminal) ends the program with 128 + n.

} // namespace cid::ExitStatus
