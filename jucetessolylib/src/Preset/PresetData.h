#pragma once
// One preset: host-parameter values and internal-parameter texts by parameter name, its
// identity, its kind and, for a multi preset, the singles it combines.
#include "jucetessolylib/src/Preset/PresetDataId.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

enum PresetKind : int {
    kPresetSingle = 0,
    kPresetMultiLinked = 1,
    kPresetMultiEmbedded = 2,
    kPresetAllKinds = 3, // filters only
};

struct PresetData {
    std::map<std::string, float> mHostValues;
    std::map<std::string, std::string> mInternalValues;
    PresetDataId mId;
    bool mExtraFlag = false;
    uint8_t mExtraByte1 = 0;
    uint8_t mExtraByte2 = 0;
    uint8_t mExtraByte3 = 0;
    PresetKind mKind = kPresetSingle;
    std::vector<PresetDataId> mSingles;

    std::string ToString() const { return mId.ToString(); }
    std::string ToStringWithSingles() const;

    bool operator==(const PresetData& other) const;
    bool operator!=(const PresetData& other) const { return !(*this == other); }
    bool operator<(const PresetData& other) const { return mId < other.mId; }

    // The preset's file below a preset root: root/Factory|User/bank/name. Save writes it
    // atomically and proves it by reading it back; Delete removes it.
    bool Save(const std::string& root) const;
    bool Delete(const std::string& root) const;
    std::string FilePath(const std::string& root) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar& mExtraByte1;
        ar& mExtraByte2;
        ar& mExtraByte3;
        ar& mKind;
        ar& mExtraFlag;
        ar& mId;
        ar& mSingles;
        ar& mHostValues;
        ar& mInternalValues;
    }
};

} // namespace Tessoly::JuceTessolyLib
