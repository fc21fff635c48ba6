#pragma once

#include <QStringList>

namespace cid {

// What a Windows process sets up before the options are read or anything is printed.

// Libraries loaded by name from here on (Qt's optional ones, what a plugin needs) come from the
// program's folder and the system's only: never from the working folder or PATH. What the
// program imports is resolved before main, from its own folder, where all of it is shipped.
void keepWorkingFolderOutOfLibrarySearch();

// Standard output and error carry the same UTF-8 bytes as on other systems: no carriage
// return is added before each line feed. A console shows them as UTF-8 (Persian included)
// and gets its own code page back when the program ends, Ctrl+C included.
void prepareWindowsStreams();

// The command line as typed, in UTF-16: argv holds it in the ANSI code page, which may lack
// characters the operator typed (Persian digits in a port number, say).
QStringList windowsArguments();

// For the console twin: runs the windowed program (cid-setup.exe beside this one) with the
// same command line and standard handles, waits for it and returns its exit status; 1, with
// a line on standard error, when it cannot be started.
int runWindowedTwin();

} // namespace cid
