#pragma once

namespace cid {

// What must be undone even when the program dies of a fault (a crash, an abort): the serial
// line's settings and lock, the folders it made (common/UndoneAtExit.h gives the function). The
// function runs in a signal handler, so it makes async-signal-safe calls only (open, read,
// tcsetattr, unlink, rmdir, ...) on data prepared beforehand. On SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGSYS and SIGTRAP it runs once, then the signal goes on as before (to the
// handler that was there, such as a sanitizer's, or to its default action: the process ends
// with the signal, dumping core where it would have). One function: the last one given.
void undoAtFatalSignal(void (*run)());

} // namespace cid
