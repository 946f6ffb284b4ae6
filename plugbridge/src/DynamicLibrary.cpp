#include "plugbridge/src/DynamicLibrary.h"

#include <dlfcn.h>

namespace Tessoly::Plugbridge {

DynamicLibrary::~DynamicLibrary() {
    if (mHandle != nullptr)
        ::dlclose(mHandle);
}

bool DynamicLibrary::Load(const std::string& path, int flag) {
    mFlag = flag;
    mPath = path;
    if (mHandle != nullptr) {
        ::dlclose(mHandle);
        mHandle = nullptr;
    }
    if (path.empty() || path.front() != '/')
        return false;
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return mHandle != nullptr;
}

void* DynamicLibrary::GetFunction(const char* name) const {
    return mHandle != nullptr && name != nullptr ? ::dlsym(mHandle, name) : nullptr;
}

} // namespace Tessoly::Plugbridge
