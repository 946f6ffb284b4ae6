/*
 * Finds a module's binary, has it checked, opens it and calls its entry function; Unload reverses
 * this. mEntered records that ModuleEntry returned true, so ModuleExit runs only to match it.
 * Pointers obtained through CreateFactory or FindSymbol must not be used after Unload, another
 * Load or the destructor, since each lets go of the library.
 */
#include "platform/vst3/host/ModuleLoader.h"

#include "platform/vst3/host/ModuleFile.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace Tessoly::Vst3::Host {

namespace {
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

ModuleLoader::~ModuleLoader() { Unload(); }

std::string ModuleLoader::ResolveBinaryPath(const std::string& path)
{
    std::string bundle = path;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (!IsDirectory(bundle))
        return bundle;
    const auto slash = bundle.find_last_of('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    // For a folder "/p/Foo.vst3/" the slash is gone by now, name is "Foo.vst3" and is cut to
    // "Foo", giving "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
    const auto dot = name.rfind(".vst3");
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

bool ModuleLoader::Load(const std::string& path, std::string& error)
{
    Unload();
    const std::string binary = ResolveBinaryPath(path);
    if (!CheckModuleFile(binary, error))
        return false;
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    mHandle = ::dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* msg = ::dlerror();
        error = msg ? msg : ("cannot load " + binary);
        return false;
    }
    using EntryFn = bool (*)(void*);
    auto entry = reinterpret_cast<EntryFn>(::dlsym(mHandle, "ModuleEntry"));
    if (entry) {
        // A refused entry must not be followed by ModuleExit, so the library is closed directly
        // rather than through Unload.
        if (!entry(mHandle)) {
            error = "ModuleEntry failed for " + binary;
            ::dlclose(mHandle);
            mHandle = nullptr;
            return false;
        }
        mEntered = true;
    }
    if (!::dlsym(mHandle, "GetPluginFactory")) {
        error = "no GetPluginFactory in " + binary;
        // mEntered may be set by now, so Unload is used to run ModuleExit before closing.
        Unload();
        return false;
    }
    return true;
}

void ModuleLoader::Unload()
{
    if (!mHandle)
        return;
    if (mEntered) {
        using ExitFn = bool (*)();
        if (auto exitFn = reinterpret_cast<ExitFn>(::dlsym(mHandle, "ModuleExit")))
            exitFn();
        mEntered = false;
    }
    ::dlclose(mHandle);
    mHandle = nullptr;
}

Steinberg::IPluginFactory* ModuleLoader::CreateFactory() const
{
    using FactoryFn = Steinberg::IPluginFactory* (*)();
    auto fn = reinterpret_cast<FactoryFn>(FindSymbol("GetPluginFactory"));
    return fn ? fn() : nullptr;
}

void* ModuleLoader::FindSymbol(const char* name) const { return mHandle ? ::dlsym(mHandle, name) : nullptr; }

} // namespace Tessoly::Vst3::Host
