#pragma once

// The windowed program. On POSIX systems it lives in a module of its own, loaded only when
// windows are wanted, so the headless mode never loads the GUI and X libraries.
extern "C" int cidGuiMain(int argc, char *argv[], const char *portPattern, const char *logPath,
                          const char *simulate);
