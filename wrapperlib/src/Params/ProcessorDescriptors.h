#pragma once
// The process-wide list of declared sound-engine processors.
#include "basictools/CSingleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

struct ProcessorDescriptor {
    std::string mLibraryPath;
    std::string mProcessorInstanceName;
    int32_t mProcessorId = -1;
    // The engine library's file name (no folder), as the description names it.
    std::string mLibraryFileName;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors> {
public:
    // False (logged) when a text is empty; the new id is the list's size before the call.
    bool AddDescriptor(const std::string& libraryPath, const std::string& instanceName,
                       const std::string& libraryFileName = std::string());
    // The descriptor at a position; the fallback (logged) outside the list.
    const ProcessorDescriptor& GetDescriptor(const int32_t& index) const;
    // The first descriptor of that instance name; the fallback when none.
    const ProcessorDescriptor& FindDescriptor(const std::string& instanceName) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(mDescriptors.size()); }
    std::string ToString() const;

private:
    friend class CSingleton<ProcessorDescriptors>;
    ProcessorDescriptors() = default;

    std::vector<ProcessorDescriptor> mDescriptors;
    const ProcessorDescriptor mFallback;
};

} // namespace WrapperLib
} // namespace Tessoly
