#pragma once
// One declared parameter: its name, unit, defaults, items and their engine values, data
// type, host flags, value mapping, storage flags and engine binding. Descriptors are values.
#include "basictools/math/MappingTools.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

// Storage flags (mStorageFlags bits).
enum StorageFlag : uint32_t {
    kSavedInState = 1u << 0,
    kSavedInPreset = 1u << 1,
    kSavedInPrefFile = 1u << 2,
    kTransmittedToProcessor = 1u << 3,
    kResetOnLoad = 1u << 4,
    kSendAtEndLoading = 1u << 5,
    kNotSetModified = 1u << 6,
};

// Host flags as the loader sets them.
constexpr int32_t kHostFlagCanAutomate = 1;
constexpr int32_t kHostFlagBypass = 0x10001;
constexpr int32_t kHostFlagMidiCCHelper = 16;
constexpr int32_t kHostFlagNone = 0;

// An int32 that can be read on the audio thread while another instance rebinds it; copies
// take the current value.
class SharedIndex {
public:
    SharedIndex(int32_t value = -1) : mValue(value) {}
    SharedIndex(const SharedIndex& other) : mValue(other.Get()) {}
    SharedIndex& operator=(const SharedIndex& other)
    {
        Set(other.Get());
        return *this;
    }
    SharedIndex& operator=(int32_t value)
    {
        Set(value);
        return *this;
    }
    operator int32_t() const { return Get(); }
    int32_t Get() const { return mValue.load(std::memory_order_acquire); }
    void Set(int32_t value) { mValue.store(value, std::memory_order_release); }

private:
    std::atomic<int32_t> mValue;
};

struct ParameterDescriptor {
    bool mIsMidiAssignable = true;
    bool mIsDiscrete = false;
    std::vector<std::string> mItemTexts;
    std::vector<int32_t> mDiscreteProcessorValues;
    float mDefaultValNorm = 0.5f;
    std::shared_ptr<std::vector<uint8_t>> mDefaultData;
    int32_t mDataType = 1;
    int32_t mDataSize = 4;
    bool mIsResetable = false;
    float mResetValNorm = 0.5f;
    int32_t mHostFlags = kHostFlagCanAutomate;
    std::string mName;
    int32_t mUnit = 7;
    std::string mUnitName;
    MappingTools::Mapping mMapping;
    int32_t mSingleId = -1;
    int32_t mVstUnitId = 0;
    uint32_t mStorageFlags = kSavedInState | kSavedInPreset | kTransmittedToProcessor;
    int32_t mProcessorId = -1;
    std::string mProcessorParamName;
    SharedIndex mProcessorParamIndex{-1};
    bool mHasNoProcessorParam = false;

    bool HasStorageFlag(uint32_t flag) const { return (mStorageFlags & flag) == flag; }
    bool IsInitialised() const { return !mName.empty(); }
    // The unit as a player reads it beside a value: nothing for the "no unit" code.
    std::string ShownUnit() const;

    // "Name <name> , Bind {<processor id>, <engine name>: <engine index>}".
    std::string ToString() const;
};

} // namespace WrapperLib
} // namespace Tessoly
