// Linux entry hooks of a VST3 module. Hosts call ModuleEntry after dlopen and ModuleExit
// before dlclose; nested loads are counted so only the outermost pair runs the module's
// InitDll/ExitDll.
#include "pluginterfaces/base/fplatform.h"

#include <mutex>

extern "C" bool InitDll();
extern "C" bool ExitDll();

namespace {
std::mutex gEntryMutex;
int gEntryCount = 0;
} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* /*sharedLibraryHandle*/)
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount++ > 0)
        return true;
    try {
        if (InitDll())
            return true;
    } catch (...) {}
    --gEntryCount;
    return false;
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount <= 0)
        return false;
    if (--gEntryCount > 0)
        return true;
    try {
        return ExitDll();
    } catch (...) {
        return false;
    }
}

} // extern "C"
