#pragma once

namespace cid {

// What must be undone even when the program dies of a fault (a crash, an abort): the serial
// line's settings and lock, the folders it made. Each function given here runs in a signal
// handler, so it makes async-signal-safe calls only (open, read, tcsetattr, unlink, rmdir, ...)
// on data prepared beforehand. On SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS and SIGTRAP
// they run once, then the signal goes on as before (to the handler that was there, such as a
// sanitizer's, or to its default action: the process ends with the signal, dumping core where
// it would have). Up to eight functions; registering one twice keeps one.
void undoAtFatalSignal(void (*undo)());

} // namespace cid
