#pragma once

#include "common/UndoneAtExit.h"

#include <QString>

namespace cid {

// A folder the program made that must not outlive it, even when the program ends through
// exit() from deep inside a library or by a fault (see common/UndoneAtExit.h): while an object
// of this class lives, its folder is removed then, with what it holds (links themselves, never
// what they point to; at a fault, on Linux, the entries in the folder but not a folder inside
// it). The owner that removes the folder the ordinary way destroys this object first. One
// object per folder.
class RemovedAtExit {
public:
    explicit RemovedAtExit(const QString &folder);

private:
    UndoneAtExit undone_;
};

} // namespace cid
