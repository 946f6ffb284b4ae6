// The modified mark of the current preset in a host that behaves as Ardour does: every edit it
// is told of comes back as setParamNormalized after the call that made it, and a session is
// restored as the controller's state followed by the host's own copy of every value, read back
// from a text file. Only a change of the sound marks the preset; the default preset loaded at
// connection sends no edit the host cannot take yet.
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "TestSupport.h"
#include "platform/vst3/host/ComponentHandler.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

using namespace Steinberg;
using namespace Tessoly::WrapperLib;
using Tessoly::JuceTessolyLib::PresetData;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSwell = 68;
constexpr uint32_t kUpperFt1 = 8;
// What a host keeps in its session file: the value printed with six decimals.
constexpr const char* kSessionFormat = "%.6f";

class ModifiedMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::PrivateDataFolder();
        mProduct = TestSupport::MakeTempFolder("product");
        fs::create_directories(mProduct + "/resources");
        for (const char* f : {"Zem V.xml", "plugin.prefmidi.xml"})
            fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, fs::path(mProduct) / "resources" / f);
        TestSupport::WriteFile(mProduct + "/resources", "Zem V_gui.xml",
                               "<rootnode><default_preset bank=\"Init\" preset=\"Init\"/></rootnode>");
    }
    void TearDown() override
    {
        for (BaseController* c : mControllers) {
            c->setComponentHandler(nullptr);
            c->terminate();
            c->release();
        }
    }

    // Initialised, given the handler, and connected; the presets (ours unless the test brings
    // others) are written before the connection so that the default preset is found.
    BaseController* Start(Tessoly::Vst3::Host::ComponentHandler& handler, bool ownPresets = true)
    {
        auto* c = new BaseController(mProduct + "/resources/Zem V.xml", mProduct + "/resources/Zem V_gui.xml");
        mControllers.push_back(c);
        EXPECT_EQ(c->initialize(&mHost), kResultOk);
        c->setComponentHandler(&handler);
        if (ownPresets)
            WritePresets();
        c->GetPresetManager()->Refresh();
        handler.Clear();
        c->connect(nullptr);
        return c;
    }

    // "Init": every preset parameter at its default; "Warm": the swell and the upper 16' moved.
    void WritePresets()
    {
        PresetData init;
        init.mId = Tessoly::JuceTessolyLib::PresetDataId("Init", "Init", "Init");
        init.mId.mIsFactory = true;
        const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
        for (uint32_t i = 0; i < descriptors->GetVstParamCount(); ++i) {
            const ParameterDescriptor& d = descriptors->GetVstDescriptorAt(i);
            if (d.HasStorageFlag(kSavedInPreset))
                init.mHostValues[d.mName] = d.mDefaultValNorm;
        }
        ASSERT_GT(init.mHostValues.size(), 50u);
        PresetData warm = init;
        warm.mId = Tessoly::JuceTessolyLib::PresetDataId("Jazz", "Warm", "Lead");
        warm.mId.mIsFactory = true;
        warm.mHostValues.at(descriptors->GetDescriptor(kSwell).mName) = 0.3f;
        warm.mHostValues.at(descriptors->GetDescriptor(kUpperFt1).mName) = 0.75f;
        ASSERT_TRUE(init.Save(mProduct + "/preset"));
        ASSERT_TRUE(warm.Save(mProduct + "/preset"));
    }

    // The host hands every edit it was told of back to the controller.
    static void Echo(BaseController& c, const Tessoly::Vst3::Host::ComponentHandler& handler)
    {
        for (const auto& e : handler.Edits())
            if (e.kind == Tessoly::Vst3::Host::ComponentHandler::Edit::Kind::kPerform)
                c.setParamNormalized(e.id, e.value);
    }

    static std::vector<uint8_t> StateOf(BaseController& c)
    {
        MemoryStream stream;
        EXPECT_EQ(c.getState(&stream), kResultOk);
        const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
        return std::vector<uint8_t>(data, data + stream.getSize());
    }

    static std::string Mark(BaseController& c) { return c.GetPresetManager()->GetModifiedMark(); }
    static std::string Current(BaseController& c) { return c.GetPresetManager()->GetCurrentPreset().mId.mName; }

    std::string mProduct;
    Vst::HostApplication mHost;
    std::vector<BaseController*> mControllers;
    // Outlive the controllers, which hold them until terminate.
    Tessoly::Vst3::Host::ComponentHandler mHandlers[2];
};

TEST_F(ModifiedMarkTest, OnlyAChangeOfTheSoundMarksThePreset)
{
    Tessoly::Vst3::Host::ComponentHandler& first = mHandlers[0];
    BaseController& a = *Start(first);
    EXPECT_EQ(Current(a), "Init");
    EXPECT_EQ(Mark(a), "");
    EXPECT_EQ(first.CountPerformEdits(), 0u) << "the default preset holds the values the host has already";

    // A preset load tells the host only what it changes; the host's echo is no edit.
    PresetData warm;
    ASSERT_TRUE(a.GetPresetManager()->GetPresetList().Find("Jazz", "Warm", warm));
    first.Clear();
    ASSERT_TRUE(a.GetPresetManager()->Load(warm));
    ASSERT_EQ(first.CountPerformEdits(), 2u);
    Echo(a, first);
    EXPECT_EQ(Current(a), "Warm");
    EXPECT_EQ(Mark(a), "");

    // The session: the controller's state, then the host's printed copy of every value.
    const std::vector<uint8_t> state = StateOf(a);
    std::map<Vst::ParamID, double> session;
    for (int32 i = 0; i < a.getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        a.getParameterInfo(i, info);
        if (info.flags & (Vst::ParameterInfo::kIsHidden | Vst::ParameterInfo::kIsReadOnly))
            continue; // hosts keep no copy of these (the MIDI controller helpers)
        char text[32];
        std::snprintf(text, sizeof text, kSessionFormat, a.getParamNormalized(info.id));
        session[info.id] = std::stod(text);
    }

    Tessoly::Vst3::Host::ComponentHandler& second = mHandlers[1];
    BaseController& b = *Start(second);
    MemoryStream stream;
    int32 written = 0;
    stream.write(const_cast<uint8_t*>(state.data()), static_cast<int32>(state.size()), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(b.setState(&stream), kResultOk);
    for (const auto& [id, value] : session)
        b.setParamNormalized(id, value);
    EXPECT_EQ(Current(b), "Warm");
    EXPECT_EQ(Mark(b), "");
    EXPECT_EQ(second.CountPerformEdits(), 0u);

    // Each source of an edit marks only when it moves the value.
    const int32_t token = static_cast<int32_t>(b.AddParamListener(kSwell, &b, nullptr));
    const struct {
        const char* source;
        int32_t type;
    } sources[] = {{"host", kNotifyHost}, {"MIDI controller", kNotifyMidiController}, {"editor", token}};
    for (const auto& s : sources) {
        SCOPED_TRACE(s.source);
        b.GetPresetManager()->SetCurrentPreset(b.GetPresetManager()->GetCurrentPreset().mId);
        const float held = static_cast<float>(b.getParamNormalized(kSwell));
        EXPECT_TRUE(b.SetParamValue(s.type, kSwell, ParamValue::FromFloat(held)));
        EXPECT_EQ(Mark(b), "");
        EXPECT_TRUE(b.SetParamValue(s.type, kSwell, ParamValue::FromFloat(held + 0.1f)));
        EXPECT_EQ(Mark(b), "*");
    }

    // One edit from the host: the mark appears.
    b.GetPresetManager()->SetCurrentPreset(b.GetPresetManager()->GetCurrentPreset().mId);
    ASSERT_EQ(Mark(b), "");
    EXPECT_EQ(b.setParamNormalized(kUpperFt1, 0.5), kResultOk);
    EXPECT_EQ(Mark(b), "*");
    EXPECT_NEAR(b.getParamNormalized(kUpperFt1), 0.5, 1e-6);

    // That session, saved and restored, comes back marked: its sound is not the stored preset's.
    const std::vector<uint8_t> edited = StateOf(b);
    BaseController& c = *Start(mHandlers[1]);
    MemoryStream again;
    again.write(const_cast<uint8_t*>(edited.data()), static_cast<int32>(edited.size()), &written);
    again.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(c.setState(&again), kResultOk);
    EXPECT_EQ(Current(c), "Warm");
    EXPECT_EQ(Mark(c), "*");
}

// Every factory preset, loaded and its session restored untouched, comes back unmarked: the
// stored values and the state's values are one sound.
TEST_F(ModifiedMarkTest, EveryFactoryPresetComesBackFromASessionUnmarked)
{
    const fs::path factory = fs::path(ZEM_BUNDLE_DIR).parent_path() / "preset" / "Factory";
    ASSERT_TRUE(fs::is_directory(factory)) << factory << ": the factory presets are built with the bundle";
    fs::create_directories(mProduct + "/preset");
    fs::copy(factory, mProduct + "/preset/Factory", fs::copy_options::recursive);
    BaseController& a = *Start(mHandlers[0], false);
    BaseController& b = *Start(mHandlers[1], false);
    const auto presets = a.GetPresetManager()->GetPresetList();
    ASSERT_GE(presets.size(), 30u);
    for (const auto& preset : presets) {
        if (!preset.mId.mIsFactory)
            continue;
        SCOPED_TRACE(preset.ToString());
        ASSERT_TRUE(a.GetPresetManager()->Load(preset));
        const std::vector<uint8_t> state = StateOf(a);
        MemoryStream stream;
        int32 written = 0;
        stream.write(const_cast<uint8_t*>(state.data()), static_cast<int32>(state.size()), &written);
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(b.setState(&stream), kResultOk);
        EXPECT_EQ(Current(b), preset.mId.mName);
        EXPECT_EQ(Mark(b), "");
    }
}

} // namespace
