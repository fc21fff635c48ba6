#pragma once

namespace cid {
struct ProgramOptions;
}

// The windowed program. On POSIX systems it lives in a module of its own, loaded only when
// windows are wanted, so the headless mode never loads the GUI and X libraries. Both sides are
// built from one tree by one compiler, so the options cross as they are.
extern "C" int cidGuiMain(int argc, char *argv[], const cid::ProgramOptions &options);
