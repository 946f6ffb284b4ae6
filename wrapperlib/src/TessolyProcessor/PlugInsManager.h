#pragma once
// One engine host per processor of the content description: creates them, loads and
// initialises their engines and binds every declared parameter to an engine parameter by name.
#include "wrapperlib/src/TessolyProcessor/PlugInHandler.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Tessoly {
namespace WrapperLib {

class PlugInsManager {
public:
    PlugInsManager() = default;
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    bool CreateHandlers();
    // Loads, initialises and binds every engine; false when any of them failed in any step.
    bool LoadEngines();
    bool BindDescriptor(int32_t processorId, uint32_t parameterId);
    bool SetUpProcessing(const float* sampleRate);

    PlugInHandler* GetHandler(int32_t processorId) const;
    size_t GetCount() const { return mHandlers.size(); }

private:
    // Handlers stay where they are created: each engine keeps a pointer to its handler.
    std::map<int32_t, std::unique_ptr<PlugInHandler>> mHandlers;
    std::map<int32_t, std::string> mLibraryFileNames;
};

} // namespace WrapperLib
} // namespace Tessoly
