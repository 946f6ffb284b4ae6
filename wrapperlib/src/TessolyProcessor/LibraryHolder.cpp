/*
 * Wraps dlopen, dlsym and dlclose around a single handle that is null whenever no library is
 * loaded.
 */
#include "wrapperlib/src/TessolyProcessor/LibraryHolder.h"

#include <dlfcn.h>

namespace Tessoly {
namespace WrapperLib {

LibraryHolder::~LibraryHolder()
{
    if (mHandle != nullptr)
        dlclose(mHandle);
}

bool LibraryHolder::Load(const std::string& path)
{
    // The old library is closed before the new one opens, so after a failed load the holder is
    // empty.
    if (mHandle != nullptr) {
        dlclose(mHandle);
        mHandle = nullptr;
    }
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* error = dlerror();
        mError = error != nullptr ? error : "";
        return false;
    }
    mError.clear();
    return true;
}

void* LibraryHolder::Find(const char* name)
{
    if (mHandle == nullptr)
        return nullptr;
    // Clears any stale error so the text read below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(mHandle, name);
    if (symbol == nullptr) {
        const char* error = dlerror();
        mError = error != nullptr ? error : "";
    }
    return symbol;
}

} // namespace WrapperLib
} // namespace Tessoly
