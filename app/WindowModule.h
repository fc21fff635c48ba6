#pragma once

#include <QString>

namespace cid {

// The windows live in a module of their own (POSIX), so that the headless mode needs neither it
// nor the graphics libraries: beside the program in a build tree or a portable folder, in the
// private library folder once installed. Both are found from the program's own folder as the
// system names it (common/SystemPath.h), whatever bytes its name holds, and only there: never
// from the working folder or a library search path.

// The named function of the window module, loaded; null with the reason (outside text as the
// program shows it) when there is none.
void *windowModuleEntry(const char *name, QString *error);

} // namespace cid
