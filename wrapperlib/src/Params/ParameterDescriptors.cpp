/*
 * Holds the descriptors in two lists, host-visible and internal, and finds them by id, by name or
 * by engine binding. A descriptor's position in its list is its id, with the top bit added for
 * internal ones, so the order of the Add calls decides the ids. Names must be added before
 * SetReservedController can refer to them, and descriptors before SetDescriptorPlugInsBinding can
 * give them an engine index. The mutex covers the bindings only; the lists and the name map are
 * read without a lock.
 */
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InternalParamIds.h"

namespace Tessoly {
namespace WrapperLib {

namespace {
// Room for a full description without reallocation while it loads; the lists never move
// once published, so references handed out stay valid.
constexpr size_t kReservedVstDescriptors = 4096;
constexpr size_t kReservedInternalDescriptors = 1024;
} // namespace

// The map is built on the first call and lives until the program ends, so the reference can be
// kept.
const std::map<int32_t, std::string>& ParameterDescriptors::DataTypeNames()
{
    static const std::map<int32_t, std::string> names = {{kDataTypeData, "data"}, {kDataTypeFloat, "float"}};
    return names;
}

// Turns the unit text into the code kept in a descriptor's mUnit, whose default of 7 is "noUnit".
// The match is exact, so "hz" is not found.
const std::map<std::string, int32_t>& ParameterDescriptors::UnitNames()
{
    static const std::map<std::string, int32_t> units = {{"Hz", 0},        {"%", 1},     {"ms", 2},      {"dB", 3},
                                                         {"semitones", 4}, {"cents", 5}, {"octaves", 6}, {"noUnit", 7}};
    return units;
}

// The map is keyed by code, so going from name to code means walking its entries.
int32_t ParameterDescriptors::DataTypeFromName(const std::string& name)
{
    for (const auto& entry : DataTypeNames())
        if (entry.second == name)
            return entry.first;
    return kDataTypeUnknown;
}

ParameterDescriptors::ParameterDescriptors()
{
    mVstParamDescriptors.reserve(kReservedVstDescriptors);
    mInternalParamDescriptors.reserve(kReservedInternalDescriptors);
}

// The flag bit chooses the list and the remaining bits the position: 0x80000002 is the third
// internal descriptor, 2 the third host-visible one. An index past the end gives null without
// logging, which leaves the report to the caller.
const ParameterDescriptor* ParameterDescriptors::FindDescriptor(uint32_t id) const
{
    if (InternalParamIds::IsInternalParam(id)) {
        const uint32_t index = InternalParamIds::GetParamIndex(id);
        return index < mInternalParamDescriptors.size() ? &mInternalParamDescriptors[index] : nullptr;
    }
    return id < mVstParamDescriptors.size() ? &mVstParamDescriptors[id] : nullptr;
}

// An id out of range is logged and answered with the shared mFallback, so the reference can be
// used in any case but does not then describe the parameter asked for.
const ParameterDescriptor& ParameterDescriptors::GetDescriptor(const uint32_t& inId) const
{
    if (const ParameterDescriptor* d = FindDescriptor(inId))
        return *d;
    if (InternalParamIds::IsInternalParam(inId)) {
        const uint32_t id = InternalParamIds::GetParamIndex(inId);
        const size_t count = mInternalParamDescriptors.size();
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "out of range internal param id ", ZEM_LOG_VALUE(inId),
                                   ZEM_LOG_VALUE(id), '\n', "[LOG] ## ", "mInternalParamDescriptors.size()", " = ",
                                   count);
    } else {
        const size_t count = mVstParamDescriptors.size();
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "out of range vst param id ", ZEM_LOG_VALUE(inId),
                                   '\n', "[LOG] ## ", "mVstParamDescriptors.size()", " = ", count);
    }
    return mFallback;
}

void ParameterDescriptors::AddVstDescriptor(const ParameterDescriptor& descriptor, bool isMidiCCHelper)
{
    // Read before the push, the size is the position the new entry will get: with three
    // descriptors present, the new id is 3.
    const auto id = static_cast<uint32_t>(mVstParamDescriptors.size());
    mVstParamDescriptors.push_back(descriptor);
    // A repeated name now leads to the newer id; the earlier descriptor can then be reached only
    // by id or binding.
    mNames[descriptor.mName] = id;
    // ~0 marks that no helper has been added yet, so only the first helper is recorded and later
    // ones leave the index alone.
    if (isMidiCCHelper && mFirstMIDIHelper == ~0)
        mFirstMIDIHelper = static_cast<int32_t>(id);
}

void ParameterDescriptors::AddInternalDescriptor(const ParameterDescriptor& descriptor)
{
    const auto index = static_cast<uint32_t>(mInternalParamDescriptors.size());
    mInternalParamDescriptors.push_back(descriptor);
    // Internal and host-visible names share this map, so a name used in both lists leads to
    // whichever was added last. The stored id already carries the internal flag.
    mNames[descriptor.mName] = InternalParamIds::MakeInternalId(index);
}

bool ParameterDescriptors::FindParamId(const std::string& name, uint32_t& id) const
{
    const auto it = mNames.find(name);
    if (it == mNames.end())
        return false;
    id = it->second;
    return true;
}

// A name that is not known yet is passed over without a log entry, and setting a controller again
// replaces its parameter.
void ParameterDescriptors::SetReservedController(const std::string& name, int32_t controller)
{
    uint32_t id = 0;
    if (FindParamId(name, id))
        mReservedControllers[controller] = id;
}

// When the controller has no parameter, id is left as the caller set it, so the result must be
// checked before id is used.
Steinberg::tresult ParameterDescriptors::GetReservedControllerParam(int32_t controller, uint32_t& id) const
{
    const auto it = mReservedControllers.find(controller);
    if (it == mReservedControllers.end()) {
        CLog::GetInstance()->Info("midi", ZEM_LOG_LOCATION,
                                  "BaseController::getMidiControllerAssignment : VST reserved not defined in "
                                  "parameter for steinberg id",
                                  controller);
        return Steinberg::kResultFalse;
    }
    id = it->second;
    return Steinberg::kResultTrue;
}

int32_t ParameterDescriptors::GetFirstMIDICCHelperVstIndex() const
{
    ZEM_ASSERT(mFirstMIDIHelper != (~0), "internal", "First midi helper index is not initialized ");
    return mFirstMIDIHelper;
}

bool ParameterDescriptors::SetDescriptorPlugInsBinding(uint32_t inId, int32_t processorId, int32_t engineIndex)
{
    // Held to the end, so FindBoundParameter cannot read the map during the insertion, and two
    // callers cannot interleave their compare and store of the engine index.
    std::lock_guard<std::mutex> lock(mBindingMutex);
    mBindings[{processorId, engineIndex}] = inId;
    ParameterDescriptor* descriptor = nullptr;
    if (InternalParamIds::IsInternalParam(inId)) {
        const uint32_t id = InternalParamIds::GetParamIndex(inId);
        if (id >= mInternalParamDescriptors.size()) {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "out of range internal param id ",
                                       ZEM_LOG_VALUE(id));
            return false;
        }
        descriptor = &mInternalParamDescriptors[id];
    } else {
        if (inId >= mVstParamDescriptors.size()) {
            const size_t count = mVstParamDescriptors.size();
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "out of range vst param id ", ZEM_LOG_VALUE(inId),
                                       '\n', "[LOG] ## ", "mVstParamDescriptors.size()", " = ", count);
            return false;
        }
        descriptor = &mVstParamDescriptors[inId];
    }
    // The processor id is part of the declared descriptor and is not changed here; only the engine
    // index is filled in, and only when the caller names the same processor.
    if (descriptor->mProcessorId != processorId) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "bad processor id for this paramid");
        return false;
    }
    // Every instance loads the same engine, so later bindings normally find the index set.
    if (descriptor->mProcessorParamIndex.Get() != engineIndex)
        descriptor->mProcessorParamIndex.Set(engineIndex);
    return true;
}

// Goes the other way, from engine to parameter: once id 5 is bound to processor 0 and index 12,
// the pair {0, 12} gives 5. An unbound pair leaves id untouched.
bool ParameterDescriptors::FindBoundParameter(int32_t processorId, int32_t engineIndex, uint32_t& id) const
{
    std::lock_guard<std::mutex> lock(mBindingMutex);
    const auto it = mBindings.find({processorId, engineIndex});
    if (it == mBindings.end())
        return false;
    id = it->second;
    return true;
}

// Each part is passed as one byte, so 255 is the highest number it can have.
void ParameterDescriptors::SetVersion(uint8_t major, uint8_t minor, uint8_t patch)
{
    mVersion[0] = major;
    mVersion[1] = minor;
    mVersion[2] = patch;
}

void ParameterDescriptors::GetVersion(uint8_t& major, uint8_t& minor, uint8_t& patch) const
{
    major = mVersion[0];
    minor = mVersion[1];
    patch = mVersion[2];
}

} // namespace WrapperLib
} // namespace Tessoly
