#pragma once

#include "common/SystemPath.h"

namespace cid {

// Where this program stands, as far as its settings care.

// Whether the program in this folder is an installed copy, which never keeps a file beside
// itself: its folder lies under /usr or /opt (where packages put programs, whatever put this
// one there), or it stands in an installed layout, its private library folder (where the
// window module is installed) beside its own folder, as the .deb and any install prefix have
// it. A build tree or a portable folder holds the module beside the program. Always false on
// Windows, where the folder's access rules decide.
bool isInstalledCopy(const SystemPath &programFolder);

// The per-user configuration folder, as the XDG base directory rules have it:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when HOME is one. A
// relative path is ignored (it would name another folder from every working folder); with
// neither, there is none and the result is empty. As the environment names it, whatever bytes
// it holds. On Windows, %APPDATA%.
SystemPath perUserConfigFolder();

} // namespace cid
