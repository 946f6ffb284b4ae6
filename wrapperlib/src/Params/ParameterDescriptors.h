#pragma once
// The process-wide table of declared parameters: host-visible descriptors by id, internal
// descriptors by index, names, reserved MIDI controllers, the content version and the engine
// bindings. The lists are filled once by the content loader and never change afterwards.
#include "basictools/CSingleton.h"
#include "wrapperlib/src/Params/ParameterDescriptor.h"

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class ParameterDescriptors : public CSingleton<ParameterDescriptors> {
public:
    // Data type codes by name; a name outside the table is kDataTypeUnknown.
    static constexpr int32_t kDataTypeData = 0;
    static constexpr int32_t kDataTypeFloat = 1;
    static constexpr int32_t kDataTypeUnknown = 2;
    static const std::map<int32_t, std::string>& DataTypeNames();
    static const std::map<std::string, int32_t>& UnitNames();
    static int32_t DataTypeFromName(const std::string& name);

    // The descriptor of a host-visible or internal id; the fallback (logged) for any other id.
    const ParameterDescriptor& GetDescriptor(const uint32_t& id) const;
    // The same without logging: null for an unknown id. Safe on the audio thread.
    const ParameterDescriptor* FindDescriptor(uint32_t id) const;

    void AddVstDescriptor(const ParameterDescriptor& descriptor, bool isMidiCCHelper);
    void AddInternalDescriptor(const ParameterDescriptor& descriptor);
    bool FindParamId(const std::string& name, uint32_t& id) const;

    void SetReservedController(const std::string& name, int32_t controller);
    Steinberg::tresult GetReservedControllerParam(int32_t controller, uint32_t& id) const;
    int32_t GetFirstMIDICCHelperVstIndex() const;

    // Binds a parameter to an engine index; made once per process under a lock, so one
    // instance binding while another one processes is safe.
    bool SetDescriptorPlugInsBinding(uint32_t paramId, int32_t processorId, int32_t engineIndex);
    bool FindBoundParameter(int32_t processorId, int32_t engineIndex, uint32_t& id) const;

    uint32_t GetVstParamCount() const { return static_cast<uint32_t>(mVstParamDescriptors.size()); }
    uint32_t GetInternalParamCount() const { return static_cast<uint32_t>(mInternalParamDescriptors.size()); }
    const ParameterDescriptor& GetVstDescriptorAt(uint32_t position) const { return mVstParamDescriptors.at(position); }
    const ParameterDescriptor& GetInternalDescriptorAt(uint32_t position) const
    {
        return mInternalParamDescriptors.at(position);
    }

    void SetVersion(uint8_t major, uint8_t minor, uint8_t patch);
    void GetVersion(uint8_t& major, uint8_t& minor, uint8_t& patch) const;

private:
    friend class CSingleton<ParameterDescriptors>;
    ParameterDescriptors();

    std::vector<ParameterDescriptor> mVstParamDescriptors;
    std::map<int32_t, uint32_t> mReservedControllers;
    std::vector<ParameterDescriptor> mInternalParamDescriptors;
    const ParameterDescriptor mFallback;
    int32_t mFirstMIDIHelper = ~0;
    uint8_t mVersion[3] = {255, 255, 255};
    std::map<std::string, uint32_t> mNames;
    std::map<std::pair<int32_t, int32_t>, uint32_t> mBindings;
    mutable std::mutex mBindingMutex;
};

} // namespace WrapperLib
} // namespace Tessoly
