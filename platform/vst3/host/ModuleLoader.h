#pragma once
// Loads a VST3 module (a bundle folder or the .so itself), runs its ModuleEntry and hands out
// its factory; unloading runs ModuleExit and closes the library.
#include "pluginterfaces/base/ipluginbase.h"

#include <string>

namespace Tessoly::Vst3::Host {

class ModuleLoader {
public:
    ModuleLoader() = default;
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // A bundle path "X.vst3" resolves to X.vst3/Contents/x86_64-linux/X.so.
    static std::string ResolveBinaryPath(const std::string& path);

    // False with the reason in `error`; a file that is no loadable module never reaches dlopen.
    bool Load(const std::string& path, std::string& error);
    void Unload();
    bool IsLoaded() const { return mHandle != nullptr; }

    // The factory with one reference owned by the caller, or null.
    Steinberg::IPluginFactory* CreateFactory() const;
    // Any symbol of the loaded module (e.g. VSTPluginMain), or null.
    void* FindSymbol(const char* name) const;

private:
    void* mHandle = nullptr;
    bool mEntered = false;
};

} // namespace Tessoly::Vst3::Host
