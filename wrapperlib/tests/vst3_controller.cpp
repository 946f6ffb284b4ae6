// The edit controller in process: the notify-type rules of parameter changes, listener
// tokens, the GUI controller base, MIDI learn and controller mapping, values arriving on
// other threads, the user's MIDI configuration file and the views at terminate.
#include "wrapperlib/src/Gui/GuiParamController.h"
#include "wrapperlib/src/Midi/MidiConfigManager.h"
#include "wrapperlib/src/Midi/MidiMappingTable.h"
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/InternalParamMessage.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/IBaseView.h"
#include "wrapperlib/src/VST3/MidiMappingMessages.h"

#include "TestSupport.h"
#include "platform/vst3/host/ComponentHandler.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace Steinberg;
using namespace Tessoly::WrapperLib;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSwell = 68;
constexpr uint32_t kUpperTranspose = 7;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The peer the controller sends to: keeps every internal value it receives.
class Peer : public Vst::IConnectionPoint {
public:
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        namespace M = MidiMappingMessages;
        uint32_t helper = 0;
        float value = 0.f;
        const void* table = nullptr;
        uint32_t tableSize = 0;
        if (M::IsMidiMappingMessage(message, M::kTable)) {
            if (M::ReadTable(message, table, tableSize) && mTable.FromBytes(table, tableSize))
                ++mTables;
            return kResultOk;
        }
        if (M::IsMidiMappingMessage(message, M::kHelperMove)) {
            if (M::ReadHelperMove(message, helper, value))
                mForwarded.push_back({helper, value});
            return kResultOk;
        }
        uint32_t id = 0, size = 0;
        const void* data = nullptr;
        if (ReadInternalParamMessage(message, id, data, size))
            mIds.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::vector<uint32_t> mIds;
    // What a processor would be told of mapped controllers.
    int mTables = 0;
    MidiMappingTable mTable;
    std::vector<std::pair<uint32_t, float>> mForwarded;
};

class RecordingGui : public GuiParamController {
public:
    using GuiParamController::GuiParamController;
    void ValueChanged(const ParamValue& v) override { mValues.push_back(v.GetFloat()); }
    void SetMidiLearnMode(bool on) override { mLearn.push_back(on); }
    void SetSelectedForMidiLearn(bool s) override { mSelected.push_back(s); }
    void SetMidiAssignment(int32_t c, int32_t ch, bool a) override { mAssignments.push_back({c, ch, a}); }
    struct A {
        int32_t c, ch;
        bool assigned;
    };
    std::vector<float> mValues;
    std::vector<bool> mLearn, mSelected;
    std::vector<A> mAssignments;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::PrivateDataFolder();
        mProduct = TestSupport::MakeTempFolder("product");
        fs::create_directories(mProduct + "/resources");
        for (const char* f : {"Zem V.xml", "plugin.prefmidi.xml"})
            fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, fs::path(mProduct) / "resources" / f);
    }
    void TearDown() override { Stop(); }

    BaseController* Start()
    {
        mController = new BaseController(mProduct + "/resources/Zem V.xml", mProduct + "/resources/Zem V_gui.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk);
        mController->setComponentHandler(&mHandler);
        mController->connect(&mPeer);
        return mController;
    }
    void Stop()
    {
        if (mController == nullptr)
            return;
        mController->setComponentHandler(nullptr);
        mController->terminate();
        mController->release();
        mController = nullptr;
    }
    uint32_t Helper(int32_t cc, int32_t ch) const
    {
        return static_cast<uint32_t>(ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex() + ch * 128 +
                                     cc);
    }
    float Value(uint32_t id) { return mController->FindParameter(id)->GetValue()->GetFloat(); }
    void SetInternal(uint32_t id, float v)
    {
        mController->FindInternalParam(id)->SetValue(ParamValue::FromFloat(v), kNotifyRefresh);
    }

    std::string mProduct;
    Vst::HostApplication mHost;
    Tessoly::Vst3::Host::ComponentHandler mHandler;
    Peer mPeer;
    BaseController* mController = nullptr;
};

TEST_F(ControllerTest, NotifyTypesDecideMarkingAndForwarding)
{
    Start();
    const uint32_t token = mController->AddParamListener(kSwell, mController, nullptr);
    EXPECT_EQ(token, 6u);
    EXPECT_EQ(mController->AddParamListener(kSwell, mController, nullptr), 8u);
    EXPECT_EQ(mController->AddParamListener(kSwell, mController, nullptr), 10u);

    const struct {
        int32_t type;
        bool modified;
        size_t edits;
    } cases[] = {
        {static_cast<int32_t>(token), true, 1},
        {kNotifyHost, true, 0},
        {kNotifyState, false, 0},
        {kNotifyRefresh, false, 1},
        {kNotifyProcessing, false, 0},
        {kNotifyPreset, false, 1},
        {kNotifyMidiController, true, 1},
    };
    PresetManager* presets = mController->GetPresetManager();
    ASSERT_NE(presets, nullptr);
    RecordingGui gui(mController, kSwell, nullptr);
    float value = 0.1f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        presets->SetCurrentPreset(presets->GetCurrentPreset().mId);
        ASSERT_FALSE(presets->IsModified());
        mHandler.Clear();
        gui.mValues.clear();
        value += 0.1f;
        EXPECT_TRUE(mController->SetParamValue(c.type, kSwell, ParamValue::FromFloat(value)));
        EXPECT_EQ(presets->IsModified(), c.modified);
        EXPECT_EQ(mHandler.CountPerformEdits(), c.edits);
        EXPECT_NEAR(mController->getParamNormalized(kSwell), value, 1e-6);
        EXPECT_EQ(gui.mValues.size(), 1u); // every listener is told, whoever made the change
    }
    // The controller's own token is not echoed back to it.
    gui.mValues.clear();
    EXPECT_TRUE(mController->SetParamValue(gui.GetListenerToken(), kSwell, ParamValue::FromFloat(0.5f)));
    EXPECT_TRUE(gui.mValues.empty());

    // A value of the wrong size or type changes nothing and tells nobody.
    const double before = mController->getParamNormalized(kSwell);
    ParamValue block;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    block.Set(bytes, ParamValue::kTypeData, 4);
    EXPECT_FALSE(mController->SetParamValue(kNotifyRefresh, kSwell, block));
    const float f = 0.5f;
    EXPECT_FALSE(mController->SetInternalValue(InternalParamIds::kParamIdCPU, 8, &f, kNotifyRefresh));
    EXPECT_TRUE(gui.mValues.empty());
    EXPECT_EQ(mController->getParamNormalized(kSwell), before);
    EXPECT_THROW(mController->GetParamInterface(0x80000000u | 9999u), std::out_of_range);
}

TEST_F(ControllerTest, GuiControllerFollowsLearnState)
{
    Start();
    RecordingGui swell(mController, kSwell, nullptr);
    RecordingGui transpose(mController, kUpperTranspose, nullptr);
    SetInternal(InternalParamIds::kParamIdMidiAssign, 0.5f);
    SetInternal(InternalParamIds::kParamIdMidiAssign, 0.f);
    EXPECT_EQ(swell.mLearn, (std::vector<bool>{true, false}));

    SetInternal(InternalParamIds::kParamIdCurrentSelectedForMidiCC, static_cast<float>(kSwell));
    EXPECT_EQ(swell.mSelected, std::vector<bool>{true});
    EXPECT_EQ(transpose.mSelected, std::vector<bool>{false});

    SetInternal(InternalParamIds::kParamIdMidiAssignmentChanged, -1.f);
    EXPECT_EQ(swell.mAssignments.size(), 1u);
    EXPECT_EQ(transpose.mAssignments.size(), 1u);
    EXPECT_TRUE(swell.mAssignments[0].assigned); // CC 11 on channel 0 in the default configuration
    EXPECT_EQ(swell.mAssignments[0].c, 11);
    SetInternal(InternalParamIds::kParamIdMidiAssignmentChanged, static_cast<float>(kUpperTranspose));
    EXPECT_EQ(swell.mAssignments.size(), 1u);
    ASSERT_EQ(transpose.mAssignments.size(), 2u);
    EXPECT_FALSE(transpose.mAssignments[1].assigned);

    transpose.ChangeParameter(kSwell);
    ASSERT_FALSE(transpose.mValues.empty());
    EXPECT_NEAR(transpose.mValues.back(), mController->getParamNormalized(kSwell), 1e-6);
}

TEST_F(ControllerTest, LearningAssignsTheNextController)
{
    Start();
    // Give CC 10 / channel 1 to the swell first, and the transpose to CC 3 / channel 0.
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 10, 1));
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(kUpperTranspose), 3, 0));
    SetInternal(InternalParamIds::kParamIdMidiAssign, 1.f);
    mController->SetLastSelectedParameterId(kUpperTranspose, false, nullptr);
    EXPECT_EQ(Value(InternalParamIds::kParamIdCurrentSelectedForMidiCC), static_cast<float>(kUpperTranspose));

    mHandler.Clear();
    EXPECT_EQ(mController->setParamNormalized(Helper(10, 1), 0.0), kResultOk);
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(10, 1), static_cast<int32_t>(kUpperTranspose));
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(3, 0), -1);
    int32_t c = 0, ch = 0;
    EXPECT_EQ(mController->GetMIDICCAssignedToParam(static_cast<int32_t>(kSwell), c, ch), static_cast<int32_t>(kSwell));
    EXPECT_EQ(c, 11); // the swell loses only the learnt controller, never its CC 11
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(Value(InternalParamIds::kParamIdMidiAssignmentChanged), static_cast<float>(kUpperTranspose));
    // Three changes (the entry taken from the swell, the transpose's old one removed, the new
    // one made), one rescan each.
    const auto restarts = mHandler.Restarts();
    EXPECT_EQ(std::count(restarts.begin(), restarts.end(), Vst::kMidiCCAssignmentChanged), 3);
    // The learning move itself still goes to the parameter that held the controller.
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.0, 1e-6);

    // Bank selects never learn, never change a value.
    mHandler.Clear();
    EXPECT_EQ(mController->setParamNormalized(Helper(0, 0), 1.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(Helper(32, 0), 1.0), kResultOk);
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(0, 0), -1);
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(32, 0), -1);
    EXPECT_EQ(mHandler.CountPerformEdits(), 0u);

    // Internal parameters and controllers outside the table are refused.
    EXPECT_FALSE(mController->SetMIDICCAssigned(static_cast<int32_t>(InternalParamIds::kParamIdCPU), 5, 0));
    EXPECT_FALSE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 130, 0));
    EXPECT_FALSE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 5, 16));
}

TEST_F(ControllerTest, ControllerRangesChannelsAndRelativeMoves)
{
    Start();
    MidiAssignmentConfig config = mController->GetCurrentMIDIConfig();
    config.SetAssignment(20, 2, static_cast<int32_t>(kSwell));
    config.SetMinMax(20, 2, 32 / 127.f, 96 / 127.f);
    config.SetAssignment(21, 2, static_cast<int32_t>(kSwell));
    config.SetRelative(21, 2, true);
    mController->SetMIDIConfig(mController->GetCurrentMIDIConfigName(), config);

    EXPECT_EQ(mController->setParamNormalized(Helper(20, 2), 0.5), kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 64 / 127.0, 1e-6);

    mController->SetParamValue(kNotifyRefresh, kSwell, ParamValue::FromFloat(0.5f));
    EXPECT_EQ(mController->setParamNormalized(Helper(21, 2), 0.75), kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.75, 1e-6);
    mController->SetParamValue(kNotifyRefresh, kSwell, ParamValue::FromFloat(0.9f));
    EXPECT_EQ(mController->setParamNormalized(Helper(21, 2), 1.0), kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 1.0, 1e-6); // never past the maximum

    // "MIDI Channel" on item 3 accepts channel 2 (0-based) only.
    const auto items = static_cast<float>(
        ParameterDescriptors::GetInstance()->GetDescriptor(InternalParamIds::kParamIdMidiChannel).mItemTexts.size());
    ASSERT_GT(items, 3.f);
    SetInternal(InternalParamIds::kParamIdMidiChannel, 3.5f / items);
    config.SetAssignment(20, 0, static_cast<int32_t>(kSwell));
    mController->SetMIDIConfig(mController->GetCurrentMIDIConfigName(), config);
    mController->SetParamValue(kNotifyRefresh, kSwell, ParamValue::FromFloat(0.2f));
    EXPECT_EQ(mController->setParamNormalized(Helper(20, 0), 1.0), kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.2, 1e-6);
    EXPECT_EQ(mController->setParamNormalized(Helper(20, 2), 1.0), kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 96 / 127.0, 1e-6);
}

// A relative controller moves its parameter by (value - 0.5) of its range and stops at both
// ends of that range, wherever the parameter started.
TEST_F(ControllerTest, RelativeMovesStayInsideTheirRange)
{
    Start();
    constexpr float kMin = 32 / 127.f;
    constexpr float kMax = 96 / 127.f;
    MidiAssignmentConfig config = mController->GetCurrentMIDIConfig();
    config.SetAssignment(22, 0, static_cast<int32_t>(kSwell));
    config.SetMinMax(22, 0, kMin, kMax);
    config.SetRelative(22, 0, true);
    mController->SetMIDIConfig(mController->GetCurrentMIDIConfigName(), config);

    const struct {
        float start;
        double helper;
        float expected;
    } cases[] = {
        {0.5f, 0.75, 0.5f + 0.25f * (kMax - kMin)}, // inside: moved by a quarter of the range
        {0.5f, 0.25, 0.5f - 0.25f * (kMax - kMin)},
        {0.3f, 0.0, kMin}, // below the minimum: held at it
        {0.1f, 0.5, kMin}, // starting below it: brought up to it
        {0.7f, 1.0, kMax}, // above the maximum: held at it
        {0.9f, 0.5, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " moved by " << c.helper);
        mController->SetParamValue(kNotifyRefresh, kSwell, ParamValue::FromFloat(c.start));
        EXPECT_EQ(mController->setParamNormalized(Helper(22, 0), c.helper), kResultOk);
        EXPECT_NEAR(mController->getParamNormalized(kSwell), c.expected, 1e-6);
    }
}

// With a processor that applies mapped controllers, the controller applies none itself: it
// learns a move the host tells it of at once and only once, forwards it while the host is not
// known to deliver moves to the processor, shows the targets' values the processor reports
// without sending them back, and learns from the reports when the host tells it nothing (as
// Ardour). Its table follows the configuration and the channel filter.
TEST_F(ControllerTest, WithAMappingProcessorMovesAreReportedNotApplied)
{
    namespace M = MidiMappingMessages;
    auto helperIndex = [&](int32_t cc, int32_t ch) {
        return static_cast<uint16_t>(
            Helper(cc, ch) -
            static_cast<uint32_t>(ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex()));
    };
    auto tell = [&](const M::Moves& moves) {
        IPtr<Vst::IMessage> message = owned(new Vst::HostMessage());
        ASSERT_TRUE(M::WriteMoves(message, moves));
        EXPECT_EQ(mController->notify(message), kResultOk);
    };
    // A controller whose processor took its table, learning for the transpose; CC 10 / channel
    // 1 held by the swell.
    auto startLearning = [&] {
        Start();
        ASSERT_GE(mPeer.mTables, 1) << "the table goes to the processor at connection";
        IPtr<Vst::IMessage> taken = owned(new Vst::HostMessage());
        taken->setMessageID(M::kTableTaken);
        ASSERT_EQ(mController->notify(taken), kResultOk);
        ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 10, 1));
        SetInternal(InternalParamIds::kParamIdMidiAssign, 1.f);
        mController->SetLastSelectedParameterId(kUpperTranspose, false, nullptr);
        mController->SetParamValue(kNotifyRefresh, kSwell, ParamValue::FromFloat(0.6f));
        mHandler.Clear();
        mPeer.mForwarded.clear();
    };
    auto restarts = [&] {
        const auto r = mHandler.Restarts();
        return std::count(r.begin(), r.end(), Vst::kMidiCCAssignmentChanged);
    };

    // The host tells this side: learnt at once, forwarded, nothing applied here.
    startLearning();
    const int tables = mPeer.mTables;
    EXPECT_EQ(mController->setParamNormalized(Helper(10, 1), 0.0), kResultOk);
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(10, 1), static_cast<int32_t>(kUpperTranspose));
    EXPECT_EQ(restarts(), 3);
    EXPECT_GT(mPeer.mTables, tables) << "the learnt assignment reaches the processor";
    EXPECT_EQ(mPeer.mTable.GetEntry(helperIndex(10, 1)).mTarget, static_cast<int32_t>(kUpperTranspose));
    ASSERT_EQ(mPeer.mForwarded.size(), 1u);
    EXPECT_EQ(mPeer.mForwarded[0].first, helperIndex(10, 1));
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.6, 1e-6);
    EXPECT_EQ(mHandler.CountPerformEdits(), 0u);

    // The processor's report of that move: shown, not learnt again, not sent back.
    tell(M::Moves{false, {helperIndex(10, 1)}, {{kSwell, 0.f}}});
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.0, 1e-6);
    EXPECT_EQ(restarts(), 3);
    EXPECT_EQ(mHandler.CountPerformEdits(), 0u);

    // Once the host is known to deliver to the processor, its copies here are not forwarded.
    tell(M::Moves{true, {}, {}});
    EXPECT_EQ(mController->setParamNormalized(Helper(10, 1), 1.0), kResultOk);
    EXPECT_EQ(mPeer.mForwarded.size(), 1u);
    EXPECT_EQ(mHandler.CountPerformEdits(), 0u);

    // A report from another thread waits for the UI thread.
    std::thread worker([&] { tell(M::Moves{true, {helperIndex(10, 1)}, {{kSwell, 0.5f}}}); });
    worker.join();
    EXPECT_NEAR(mController->FindParameter(kSwell)->GetValue()->GetFloat(), 0.0, 1e-6);
    mController->ApplyPendingChanges();
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.5, 1e-6);
    EXPECT_EQ(restarts(), 3);

    // The channel filter is folded into the table: item 3 leaves only channel 2 to act.
    const auto items = static_cast<float>(
        ParameterDescriptors::GetInstance()->GetDescriptor(InternalParamIds::kParamIdMidiChannel).mItemTexts.size());
    SetInternal(InternalParamIds::kParamIdMidiChannel, 3.5f / items);
    EXPECT_TRUE(mPeer.mTable.IsIgnored(helperIndex(10, 1)));
    EXPECT_FALSE(mPeer.mTable.IsIgnored(helperIndex(10, 2)));
    EXPECT_TRUE(mPeer.mTable.IsIgnored(helperIndex(0, 2))) << "bank selects never act";
    Stop();

    // A host that tells this side nothing: the processor's report is what learns, once.
    startLearning();
    tell(M::Moves{true, {helperIndex(10, 1)}, {{kSwell, 0.25f}}});
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(10, 1), static_cast<int32_t>(kUpperTranspose));
    EXPECT_EQ(restarts(), 3);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.25, 1e-6);
    tell(M::Moves{true, {helperIndex(10, 1)}, {}});
    EXPECT_EQ(restarts(), 3) << "the same move again learns nothing new";
    EXPECT_EQ(mHandler.CountPerformEdits(), 0u);
}

TEST_F(ControllerTest, ValuesFromOtherThreadsWaitForTheUiThread)
{
    Start();
    const float load = 0.42f;
    IPtr<Vst::IMessage> message = owned(new Vst::HostMessage());
    ASSERT_TRUE(WriteInternalParamMessage(InternalParamIds::kParamIdCPU, &load, 4, message));
    std::thread worker([&] {
        EXPECT_EQ(mController->notify(message), kResultOk);
        EXPECT_EQ(mController->setParamNormalized(kSwell, 0.125), kResultOk);
    });
    worker.join();
    EXPECT_NE(Value(InternalParamIds::kParamIdCPU), load);
    EXPECT_NE(Value(kSwell), 0.125f);
    mController->ApplyPendingChanges();
    EXPECT_EQ(Value(InternalParamIds::kParamIdCPU), load);
    EXPECT_NEAR(mController->getParamNormalized(kSwell), 0.125, 1e-6);
}

TEST_F(ControllerTest, UserMidiFileOverridesAndBrokenOneIsIgnored)
{
    // The user's copy lives in the data folder; the shipped one beside the content description.
    const std::string userFolder = Tessoly::Resources::GetInstance()->GetUserFolder() + "tmp";
    ASSERT_EQ(userFolder.rfind(TestSupport::PrivateDataFolder(), 0), 0u) << userFolder;
    fs::create_directories(userFolder);
    const std::string user = userFolder + "/plugin.prefmidi.xml";
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><defaultmidiconfig name=\"Default\"/>";
    TestSupport::WriteFile(userFolder, "plugin.prefmidi.xml",
                           head + "<midiconfig name=\"Default\"><assignment controller=\"7\" channel=\"0\" "
                                  "paramid=\"68\"/></midiconfig></rootnode>");
    Start();
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(7, 0), static_cast<int32_t>(kSwell));
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(11, 0), -1); // replaced whole by the user's
    Stop();

    // Unknown parameter: the user file counts as absent, the factory one holds.
    TestSupport::WriteFile(userFolder, "plugin.prefmidi.xml",
                           head + "<midiconfig name=\"Default\"><assignment controller=\"7\" channel=\"0\" "
                                  "paramid=\"5000\"/></midiconfig></rootnode>");
    const std::string broken = ReadAll(user);
    Start();
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(7, 0), -1);
    EXPECT_EQ(mController->GetParamIdAssignedToMIDICC(11, 0), static_cast<int32_t>(kSwell));
    Stop();
    // Nothing is written at terminate; the user's first change replaces the broken file.
    EXPECT_EQ(ReadAll(user), broken);
    Start();
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 9, 0));
    Stop();
    EXPECT_NE(ReadAll(user), broken);
    MidiConfigManager reread;
    ASSERT_TRUE(reread.LoadMIDIConfigs(user));
    EXPECT_EQ(reread.GetCurrentMIDIConfig().GetParamId(9, 0), static_cast<int32_t>(kSwell));
    const auto saved = fs::last_write_time(user);
    Start();
    Stop();
    EXPECT_EQ(fs::last_write_time(user), saved); // nothing changed: not written again
    EXPECT_FALSE(fs::exists(mProduct + "/tmp")) << "nothing is written beside the shipped files";
}

// Instances share the user's file: each one's change is merged into what the others wrote,
// whatever order they are closed in, and a removal takes out only that configuration.
TEST_F(ControllerTest, InstancesKeepEachOthersConfigurations)
{
    const std::string user = Tessoly::Resources::GetInstance()->GetUserFolder() + "tmp/plugin.prefmidi.xml";
    const char* names[] = {"Rig A", "Rig B", "Rig C"};
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        fs::remove(user);
        BaseController* instances[3] = {};
        for (int i = 0; i < 3; ++i) {
            instances[i] = new BaseController(mProduct + "/resources/Zem V.xml", mProduct + "/resources/Zem V_gui.xml");
            ASSERT_EQ(instances[i]->initialize(&mHost), kResultOk);
        }
        for (int i = 0; i < 3; ++i) {
            MidiAssignmentConfig config = instances[i]->GetCurrentMIDIConfig();
            config.SetName(names[i]);
            config.SetAssignment(40 + i, 0, static_cast<int32_t>(kSwell));
            instances[i]->SetMIDIConfig(names[i], config);
        }
        for (const int i : order) {
            instances[i]->terminate();
            instances[i]->release();
        }
        MidiConfigManager reread;
        ASSERT_TRUE(reread.LoadMIDIConfigs(user));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(reread.HasMIDIConfig(names[i])) << names[i];
            EXPECT_EQ(reread.GetMIDIConfig(names[i]).GetParamId(40 + i, 0), static_cast<int32_t>(kSwell));
        }
    }

    // One instance removes "Rig B": the other two stay on disk.
    Start();
    ASSERT_TRUE(mController->HasMIDIConfig("Rig B"));
    mController->RemoveMIDIConfig("Rig B");
    Stop();
    MidiConfigManager reread;
    ASSERT_TRUE(reread.LoadMIDIConfigs(user));
    EXPECT_FALSE(reread.HasMIDIConfig("Rig B"));
    EXPECT_TRUE(reread.HasMIDIConfig("Rig A"));
    EXPECT_TRUE(reread.HasMIDIConfig("Rig C"));
}

class FakeView : public IBaseView {
public:
    tresult PLUGIN_API isPlatformTypeSupported(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API attached(void*, FIDString) override { return kResultFalse; }
    tresult PLUGIN_API removed() override { return kResultOk; }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API onSize(ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API onFocus(TBool) override { return kResultFalse; }
    tresult PLUGIN_API setFrame(IPlugFrame*) override { return kResultOk; }
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }
    void OpenMidiAssignDialog(uint32_t id, void*) override { mDialogFor = id; }
    void CloseMidiAssignDialog() override {}
    void ShowAboutPanel() override { ++mAbout; }
    void DetachController() override { ++mDetached; }
    int mRefs = 1, mAbout = 0, mDetached = 0;
    uint32_t mDialogFor = 0;
};

TEST_F(ControllerTest, ViewsAreOnlyDetachedAtTerminate)
{
    Start();
    EXPECT_EQ(mController->createView("editor"), nullptr);
    EXPECT_EQ(mController->openHelp(false), kResultFalse);
    FakeView first, second;
    mController->AddView(&first);
    mController->AddView(&second);
    EXPECT_EQ(mController->openAboutBox(true), kResultOk);
    EXPECT_EQ(second.mAbout, 0);
    EXPECT_EQ(mController->openAboutBox(false), kResultOk);
    EXPECT_EQ(second.mAbout, 1);
    SetInternal(InternalParamIds::kParamIdMidiAssign, 1.f);
    mController->SetLastSelectedParameterId(kSwell, false, nullptr);
    EXPECT_EQ(second.mDialogFor, kSwell);
    mController->editorDestroyed(&second);
    EXPECT_EQ(mController->GetPlugView(), &first);
    Stop();
    EXPECT_EQ(first.mDetached, 1);
    EXPECT_EQ(second.mDetached, 0);
    EXPECT_EQ(first.mRefs, 1); // never released by the controller
}

} // namespace
