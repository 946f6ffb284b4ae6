/*
 * Wraps dlopen, dlsym and dlclose around a single handle, which is set only while a module is
 * loaded.
 */
#include "plugbridge/src/DynamicLibrary.h"

#include "platform/vst3/host/ModuleFile.h"

#include <dlfcn.h>

namespace Tessoly::Plugbridge {

DynamicLibrary::~DynamicLibrary()
{
    if (mHandle != nullptr)
        ::dlclose(mHandle);
}

bool DynamicLibrary::Load(const std::string& path, int flag)
{
    mFlag = flag;
    mPath = path;
    // The earlier module is let go before the new path is checked, so even a refused Load ends the
    // use of function addresses taken from it.
    if (mHandle != nullptr) {
        ::dlclose(mHandle);
        mHandle = nullptr;
    }
    mError.clear();
    if (path.empty() || path.front() != '/') {
        mError = "not an absolute path: \"" + path + "\"";
        return false;
    }
    if (!Vst3::Host::CheckModuleFile(path, mError))
        return false;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* message = ::dlerror();
        mError = message != nullptr ? message : "cannot load " + path;
    }
    return mHandle != nullptr;
}

void* DynamicLibrary::GetFunction(const char* name) const
{
    return mHandle != nullptr && name != nullptr ? ::dlsym(mHandle, name) : nullptr;
}

} // namespace Tessoly::Plugbridge
