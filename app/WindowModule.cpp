/*
 * Tries two paths built from the program's folder in turn and returns the first entry point found.
 * A failure at the first path stays in error even when the second succeeds, so only the returned
 * pointer tells success.
 */
#include "app/WindowModule.h"

#include "common/OutsideText.h"
#include "common/SystemPath.h"

#include <dlfcn.h>

namespace cid {

void *windowModuleEntry(const char *name, QString *error)
{
    const SystemPath folder = programFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("the folder this program lies in cannot be found (neither "
                                "/proc/self/exe nor the path it was started from leads to it)");
        return nullptr;
    }
    for (const SystemPath &module :
         {pathIn(folder, QStringLiteral(CID_GUI_MODULE_NAME)),
          pathIn(folder, QStringLiteral(CID_GUI_MODULE_FROM_BINDIR "/" CID_GUI_MODULE_NAME))}) {
        void *handle = ::dlopen(module.constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            *error = shownBytes(::dlerror());
            continue;
        }
        // The handle stays open because the returned address is valid only while the module is
        // loaded.
        if (void *entry = ::dlsym(handle, name))
            return entry;
        *error = shownBytes(::dlerror());
    }
    return nullptr;
}

} // namespace cid
