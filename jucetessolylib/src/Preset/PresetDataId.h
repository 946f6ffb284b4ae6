#pragma once
// The identity of a preset: name, bank, type and whether it is a factory preset.
#include <string>

namespace Tessoly::JuceTessolyLib {

// Texts shared by presets, their folders and the preset browser.
inline constexpr const char* kFactoryFolderName = "Factory";
inline constexpr const char* kUserFolderName = "User";
inline constexpr const char* kSingleKindLabel = "Single";
inline constexpr const char* kMultiKindLabel = "Multi";
inline constexpr const char* kUnknownPresetType = "Unknown";

struct PresetDataId {
    std::string mName;
    std::string mBank;
    std::string mType = kUnknownPresetType;
    bool mIsFactory = false;

    PresetDataId() = default;
    PresetDataId(const std::string& bank, const std::string& name, const std::string& type)
        : mName(name), mBank(bank), mType(type)
    {}

    // "p : <name> b : <bank> t : <type> (Factory|User)"
    std::string ToString() const;

    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }
    // User before factory, then bank, type and name, byte-wise.
    bool operator<(const PresetDataId& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar& mName;
        ar& mBank;
        ar& mType;
        ar& mIsFactory;
    }
};

} // namespace Tessoly::JuceTessolyLib
