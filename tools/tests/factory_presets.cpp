/*
 * Checks the factory preset files against the parameter descriptors and against a few presets
 * worked out by hand. Both tests load the content description first, then collect the preset files
 * into a list and take the Init preset from it as the base. One test goes from the descriptors to
 * the presets: a storage flag decides which names a preset must hold. The other goes from
 * hand-written values to the presets and falls back on Init for whatever the hand-written entry
 * leaves out.
 */
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Tessoly::WrapperLib;
using namespace Tessoly::JuceTessolyLib;

// Every factory preset reads back, is a factory preset and holds exactly the parameters that
// presets save, with values a host accepts.
TEST(FactoryPresets, EveryPresetHoldsExactlyThePresetParameters)
{
    // Set before the loader runs, and over any value already there, so code that reads the
    // variable from here on gets a folder that does not exist and not the developer's own data.
    setenv("TESSOLY_DATA_DIR", "/nonexistent-zem-data/", 1);
    ContentLoader loader;
    ASSERT_NE(loader.Load(ZEM_CONTENT_DESCRIPTION), Tessoly::MultiThreadLoader::kLoadFailed);
    // Taken after the load has been asserted; the expected names and defaults below all come from
    // these descriptors.
    const auto* d = ParameterDescriptors::GetInstance();
    // Host and internal parameters are kept apart because a preset stores them in two separate
    // maps, compared one by one below.
    std::set<std::string> hostNames, internalNames;
    for (uint32_t i = 0; i < d->GetVstParamCount(); ++i)
        if (d->GetVstDescriptorAt(i).HasStorageFlag(kSavedInPreset))
            hostNames.insert(d->GetVstDescriptorAt(i).mName);
    for (uint32_t i = 0; i < d->GetInternalParamCount(); ++i)
        if (d->GetInternalDescriptorAt(i).HasStorageFlag(kSavedInPreset))
            internalNames.insert(d->GetInternalDescriptorAt(i).mName);
    // If either of these carried the flag, the comparison below would demand a stored value for it
    // in each preset.
    EXPECT_EQ(hostNames.count("Panic"), 0u);
    EXPECT_EQ(hostNames.count("NextPreset"), 0u);

    PresetList list;
    CollectPresetsFromFiles(ZEM_FACTORY_PRESET_ROOT, list);
    // Fatal, because the loop below would pass without checking anything on an empty list. The
    // accepted count runs from 33 to 41, both included.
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
        // Names are gathered into sets and compared whole, so a preset fails for a missing
        // parameter as well as for one too many.
        std::set<std::string> names;
        for (const auto& [name, value] : preset.mHostValues) {
            names.insert(name);
            // Host values are normalised, so both ends of 0..1 are allowed.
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
            // The name check above is not fatal, so a value missing from Init gets this far; at()
            // then throws and the test still fails.
            EXPECT_FLOAT_EQ(init.mHostValues.at(desc.mName), desc.mDefaultValNorm) << desc.mName;
        }
    }
}

// A few presets against the table by hand: footages over 8, item indexes over the item count
// less one, percents over 100, cents over the range 1..35; every parameter the table does not
// name for the preset keeps the Init value.
TEST(FactoryPresets, RegistrationPercussionAndRotaryAreTheTables)
{
    setenv("TESSOLY_DATA_DIR", "/nonexistent-zem-data/", 1);
    ContentLoader loader;
    ASSERT_NE(loader.Load(ZEM_CONTENT_DESCRIPTION), Tessoly::MultiThreadLoader::kLoadFailed);
    PresetList list;
    CollectPresetsFromFiles(ZEM_FACTORY_PRESET_ROOT, list);
    PresetData init;
    ASSERT_TRUE(list.Find("Init", "Init", init));

    // One preset as the table gives it: where to find it, the normalised values expected, and the
    // names left out of both the value check and the comparison with Init.
    struct Case {
        const char* bank;
        const char* name;
        std::vector<std::pair<std::string, float>> values;
        // Named in the table but not worked out here (a curved mapping).
        std::set<std::string> unchecked;
    };
    // Drawbar levels become normalised values under names numbered from 1. For "LowerFt" with {8,
    // 6, 0, ...} this gives LowerFt1 = 1, LowerFt2 = 6 / 8 = 0.75 and LowerFt3 = 0.
    const auto footages = [](const std::string& manual, std::vector<float> levels) {
        std::vector<std::pair<std::string, float>> out;
        for (size_t i = 0; i < levels.size(); ++i)
            out.push_back({manual + std::to_string(i + 1), levels[i] / 8.f});
        return out;
    };
    // Strings the lists together in order, so that one entry can mix generated drawbar values with
    // single ones.
    const auto join = [](std::vector<std::vector<std::pair<std::string, float>>> parts) {
        std::vector<std::pair<std::string, float>> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Worked values: VibDepth 11/34 is 12 cents, as (12 - 1) / (35 - 1); FxType 5/6 is item 5,
    // counted from 0, of seven; VerbMix 0.18 is 18 percent. "Screaming Top" lists no LowerFt
    // values, so its lower drawbars are held to Init by the last loop.
    const Case cases[] = {
        {"Jazz",
         "Smoky Trio",
         join({footages("UpperFt", {8, 8, 8, 0, 0, 0, 0, 0}),
               footages("LowerFt", {8, 6, 0, 0, 0, 0, 0, 0}),
               {{"PercFt1", 1.f},
                {"PercFt2", 0.f},
                {"PercFt3", 0.f},
                {"PercFt4", 0.f},
                {"PercLong", 0.f},
                {"Vibrato", 1.f},
                {"VibDepth", 11.f / 34.f},
                {"AmpType", 0.5f},
                {"LesSpeed", 0.5f},
                {"Reverb", 1.f},
                {"VerbModel", 0.4f},
                {"VerbMix", 0.18f}}}),
         {"VibRate"}},
        {"Gospel",
         "Big Amen",
         join({footages("UpperFt", {8, 8, 8, 8, 8, 8, 8, 8}),
               footages("LowerFt", {8, 8, 8, 8, 0, 0, 0, 0}),
               {{"ExtMode", 1.f},
                {"BassFt", 1.f},
                {"BassReed", 0.3f},
                {"AmpType", 0.5f},
                {"LesSpeed", 1.f},
                {"Reverb", 1.f},
                {"VerbModel", 0.2f},
                {"VerbMix", 0.3f}}}),
         {}},
        {"Rock",
         "Screaming Top",
         join({footages("UpperFt", {8, 8, 8, 8, 8, 0, 0, 0}),
               {{"PercFt1", 1.f},
                {"PercFt2", 0.f},
                {"PercFt3", 0.f},
                {"PercFt4", 0.f},
                {"PercLong", 0.f},
                {"FxType", 5.f / 6.f},
                {"Overdrive", 1.f},
                {"OverdriveDrive", 0.75f},
                {"OverdriveTone", 0.6f},
                {"OverdriveGain", 0.45f},
                {"AmpType", 0.5f},
                {"LesSpeed", 1.f}}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bank) + "/" + c.name);
        PresetData preset;
        ASSERT_TRUE(list.Find(c.bank, c.name, preset));
        // Starts from the unchecked names, so VibRate of "Smoky Trio" is not held to the Init
        // value although nothing here checks what it is.
        std::set<std::string> named = c.unchecked;
        for (const auto& [name, value] : c.values) {
            // The presence check is fatal because at() on the next line would throw for an absent
            // name and lose the message that tells which one it was.
            ASSERT_EQ(preset.mHostValues.count(name), 1u) << name;
            EXPECT_NEAR(preset.mHostValues.at(name), value, 1e-5) << name;
            named.insert(name);
        }
        // Catches a preset that changes something its entry does not mention, which the loop over
        // the listed values cannot see.
        for (const auto& [name, value] : preset.mHostValues)
            if (named.count(name) == 0)
                EXPECT_FLOAT_EQ(value, init.mHostValues.at(name)) << name << " is not in the table's entry";
    }
}
