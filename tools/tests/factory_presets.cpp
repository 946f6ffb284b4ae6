#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace Tessoly::WrapperLib;
using namespace Tessoly::JuceTessolyLib;

// Every factory preset reads back, is a factory preset and holds exactly the parameters that
// presets save, with values a host accepts.
TEST(FactoryPresets, EveryPresetHoldsExactlyThePresetParameters)
{
    setenv("TESSOLY_DATA_DIR", "/nonexistent-zem-data/", 1);
    ContentLoader loader;
    ASSERT_NE(loader.Load(ZEM_CONTENT_DESCRIPTION), Tessoly::MultiThreadLoader::kLoadFailed);
    const auto* d = ParameterDescriptors::GetInstance();
    std::set<std::string> hostNames, internalNames;
    for (uint32_t i = 0; i < d->GetVstParamCount(); ++i)
        if (d->GetVstDescriptorAt(i).HasStorageFlag(kSavedInPreset))
            hostNames.insert(d->GetVstDescriptorAt(i).mName);
    for (uint32_t i = 0; i < d->GetInternalParamCount(); ++i)
        if (d->GetInternalDescriptorAt(i).HasStorageFlag(kSavedInPreset))
            internalNames.insert(d->GetInternalDescriptorAt(i).mName);
    EXPECT_EQ(hostNames.count("Panic"), 0u);
    EXPECT_EQ(hostNames.count("NextPreset"), 0u);

    PresetList list;
    CollectPresetsFromFiles(ZEM_FACTORY_PRESET_ROOT, list);
    ASSERT_GE(list.size(), 33u);
    EXPECT_LE(list.size(), 41u);
    EXPECT_EQ(GetPresetBanks(list, false),
              (std::set<std::string>{"Ballads", "Effects", "Gospel", "Init", "Jazz", "Rock"}));
    PresetData init;
    ASSERT_TRUE(list.Find("Init", "Init", init));
    for (const auto& preset : list) {
        SCOPED_TRACE(preset.ToString());
        EXPECT_TRUE(preset.mId.mIsFactory);
        EXPECT_EQ(preset.mKind, kPresetSingle);
        std::set<std::string> names;
        for (const auto& [name, value] : preset.mHostValues) {
            names.insert(name);
            EXPECT_GE(value, 0.f);
            EXPECT_LE(value, 1.f);
        }
        EXPECT_EQ(names, hostNames);
        std::set<std::string> internals;
        for (const auto& kv : preset.mInternalValues)
            internals.insert(kv.first);
        EXPECT_EQ(internals, internalNames);
    }
    // Init is the declared defaults.
    for (uint32_t i = 0; i < d->GetVstParamCount(); ++i) {
        const auto& desc = d->GetVstDescriptorAt(i);
        if (desc.HasStorageFlag(kSavedInPreset)) {
            EXPECT_FLOAT_EQ(init.mHostValues.at(desc.mName), desc.mDefaultValNorm) << desc.mName;
        }
    }
}
