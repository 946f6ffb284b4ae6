/*
 * Moves preset values between a fake parameter set, a PresetData and a byte stream, and checks
 * what arrives at each end. A selection made on the wrapper decides which parameters are stored,
 * applied or listed with defaults, so it has to come first. WriteStateChunk and ReadStateChunk
 * then carry a PresetData through a stream, starting at the stream's current position. The last
 * test puts such a chunk into a VST preset file and reads it back out.
 */
#include "PresetTestSupport.h"

#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/Preset/StateChunk.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetTestSupport;
using Tessoly::JuceTessolyLib::PresetData;

class PresetBridge : public ::testing::Test {
protected:
    // The members below are built before SetUp runs, so the parameters are declared after the
    // manager exists but before a test makes its selection.
    void SetUp() override { DeclareParameters(); }
    FakeParameters params;
    // Declaration order matters here: the manager is given the address of params, and the wrapper
    // is a reference obtained from the manager.
    PresetManager manager{&params};
    PresetParamWrapper& wrapper = *manager.GetWrapper();
};

TEST_F(PresetBridge, SelectionPicksInternalThenHostIdsByStorageFlags)
{
    EXPECT_TRUE(wrapper.GetParamIds().empty()) << "empty selection";
    wrapper.SelectForState();
    // Internal ids come before host ids. Volume belongs to the state but not to presets, so it is
    // the one id missing from the preset selection below.
    EXPECT_EQ(wrapper.GetParamIds(), (std::vector<uint32_t>{kTuning, kLabel, kDrive, kVolume, kUpper, kLower}));
    wrapper.SelectForPresetLoad();
    EXPECT_EQ(wrapper.GetParamIds(), (std::vector<uint32_t>{kTuning, kLabel, kDrive, kUpper, kLower}));
    wrapper.ClearSelection();
    PresetData p;
    p.mHostValues["Drive"] = 0.3f;
    wrapper.ApplyPreset(p);
    EXPECT_TRUE(params.mHost.empty()) << "nothing applied without a selection";
}

TEST_F(PresetBridge, HostDefaultsAreTheSelectedHostParametersDescribedDefaults)
{
    EXPECT_TRUE(wrapper.GetHostDefaults().empty()) << "empty selection";
    wrapper.SelectForPresetLoad();
    const std::map<std::string, float> presetDefaults = {{"Drive", 0.25f}, {"Upper", 0.75f}, {"Lower", 0.125f}};
    EXPECT_EQ(wrapper.GetHostDefaults(), presetDefaults) << "internal and state-only parameters left out";
    // The defaults follow the current selection, so Volume appears once the state is selected.
    wrapper.SelectForState();
    EXPECT_EQ(wrapper.GetHostDefaults().at("Volume"), 0.5f);
}

TEST_F(PresetBridge, StoreAndApplyRoundTripWithTextsForInternalValues)
{
    params.SetVstValue(kDrive, 0.25f, 0);
    params.SetVstValue(kUpper, 0.75f, 0);
    params.SetTuning(0.5f);
    // The array holds 13 bytes: four letters, a zero, seven more letters and the closing zero. The
    // stored text ends at the first zero.
    const char label[] = "Warm\0garbage";
    params.SetInternalValue(kLabel, sizeof(label), label, 0);
    wrapper.SelectForPresetSave();
    const PresetData stored = wrapper.StoreCurrentPreset();
    EXPECT_EQ(stored.mInternalValues.at("Tuning"), "0.500000");
    EXPECT_EQ(stored.mInternalValues.at("Label"), "Warm");
    EXPECT_EQ(stored.mHostValues.count("Volume"), 0u) << "not saved in presets";

    FakeParameters other;
    PresetManager otherManager(&other);
    // The selection belongs to each wrapper, so the second manager needs its own before it can
    // apply anything.
    otherManager.GetWrapper()->SelectForPresetLoad();
    otherManager.GetWrapper()->ApplyPreset(stored);
    EXPECT_FLOAT_EQ(other.mHost[kDrive], 0.25f);
    EXPECT_FLOAT_EQ(other.Tuning(), 0.5f);
    // The applied label fills a block of 32 bytes, although the source value had 13, and the text
    // in it is zero-terminated.
    ASSERT_EQ(other.mInternal[kLabel].size(), 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(other.mInternal[kLabel].data()), "Warm");
    for (int32_t origin : other.mOrigins)
        EXPECT_EQ(origin, 4) << "preset origin";
}

TEST_F(PresetBridge, BadValuesAreClampedOrKeepTheCurrentValue)
{
    params.SetTuning(0.7f);
    PresetData p;
    // 5 is clamped to 1 and -1 to 0. NaN compares false with both limits, so it needs a check of
    // its own, and Lower keeps the 0.4 set below.
    p.mHostValues = {{"Drive", 5.f}, {"Upper", -1.f}, {"Lower", std::nanf("")}};
    p.mInternalValues = {{"Tuning", "abc"}};
    params.mHost[kLower] = 0.4f;
    wrapper.SelectForPresetLoad();
    wrapper.ApplyPreset(p);
    EXPECT_EQ(params.mHost[kDrive], 1.f);
    EXPECT_EQ(params.mHost[kUpper], 0.f);
    EXPECT_EQ(params.mHost[kLower], 0.4f);
    EXPECT_FLOAT_EQ(params.Tuning(), 0.7f) << "an unreadable text keeps the current value";
}

namespace {
// A stream that accepts at most `limit` bytes.
class ShortStream : public Steinberg::MemoryStream {
public:
    explicit ShortStream(Steinberg::int32 limit) : mLimit(limit) {}
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 n, Steinberg::int32* written) override
    {
        // The cap holds per call: a write of 100 bytes with a limit of 10 stores 10 and reports
        // 10. That reported count is how the writer can notice the loss.
        return MemoryStream::write(buffer, std::min(n, mLimit), written);
    }
    Steinberg::int32 mLimit;
};
} // namespace

TEST_F(PresetBridge, StateChunksLiveAtTheStreamPositionAndShortWritesFail)
{
    PresetData p;
    p.mId = Tessoly::JuceTessolyLib::PresetDataId("Jazz", "Warm", "Lead");
    p.mHostValues["Drive"] = 0.125f;

    Steinberg::MemoryStream stream;
    Steinberg::int32 written = 0;
    char header[] = "HEADER";
    stream.write(header, 6, &written);
    ASSERT_TRUE(WriteStateChunk(&stream, p));
    // Writing left the position at the end. The reader starts wherever the stream stands, so it
    // must be put back to the first byte after the six-byte header.
    stream.seek(6, Steinberg::IBStream::kIBSeekSet, nullptr);
    PresetData back;
    ReadStateChunk(back, &stream);
    EXPECT_EQ(back, p);
    EXPECT_EQ(std::string(stream.getData(), 6), "HEADER");

    ShortStream shortStream(10);
    EXPECT_FALSE(WriteStateChunk(&shortStream, p));

    const std::string refused[] = {
        "HEADER",
        // tracked classes shift the reader one field off the check: a 4 GiB name length
        "22 serialization::archive 10 1 0 0 0 0 0 0 0 1 0 10 4294967296 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
        // a name length far beyond the chunk
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 4294967296 Warm 4 Jazz 4 Lead 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
    };
    for (const std::string& chunk : refused) {
        Steinberg::MemoryStream garbage;
        // The stream interface takes a non-const pointer even for writing, hence the cast.
        garbage.write(const_cast<char*>(chunk.data()), static_cast<Steinberg::int32>(chunk.size()), &written);
        garbage.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        // Starts as a copy of p, so a refused read that had already filled in some fields would
        // break the comparison below.
        PresetData untouched = p;
        EXPECT_ANY_THROW(ReadStateChunk(untouched, &garbage)) << chunk;
        EXPECT_EQ(untouched, p) << "a refused chunk changes nothing";
    }
}

TEST_F(PresetBridge, ComponentStateSurvivesAVstPresetFile)
{
    PresetData p;
    p.mId = Tessoly::JuceTessolyLib::PresetDataId("Rock", "Grit", "Lead");
    p.mHostValues["Drive"] = 0.9f;
    Steinberg::MemoryStream component;
    ASSERT_TRUE(WriteStateChunk(&component, p));
    // Rewound so that savePreset copies the chunk from its first byte.
    component.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);

    Steinberg::MemoryStream file;
    const Steinberg::FUID cid(0x54657373, 0x59424F53, 0x5A656D41, 0x50726F63);
    ASSERT_TRUE(Steinberg::Vst::PresetFile::savePreset(&file, cid, &component));
    file.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);

    Steinberg::Vst::PresetFile reader(&file);
    // The chunk list must be read first, because getEntry and seekToComponentState look the chunk
    // up in it.
    ASSERT_TRUE(reader.readChunkList());
    EXPECT_EQ(reader.getClassID(), cid);
    const Steinberg::Vst::PresetFile::Entry* entry = reader.getEntry(Steinberg::Vst::kComponentState);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(reader.seekToComponentState());
    // The component state is read where it lies inside the file.
    Steinberg::MemoryStream slice;
    std::vector<char> bytes(static_cast<size_t>(entry->size));
    Steinberg::int32 n = 0;
    // The reader works on the same stream object, so its seek has moved the position of file to
    // the start of the component state.
    file.read(bytes.data(), static_cast<Steinberg::int32>(bytes.size()), &n);
    // Passes on the number of bytes really read, and n then receives the number written.
    slice.write(bytes.data(), n, &n);
    slice.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    PresetData back;
    ReadStateChunk(back, &slice);
    EXPECT_EQ(back, p);
}
