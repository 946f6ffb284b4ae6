// The program's session on disk, in process over the null audio device: edits are saved in the
// background a few seconds after the last one and never while nothing changes; state files that
// are not ours are refused; a save cut short between its two renames leaves the old pair, which
// the next start takes.
#include "standalone_test_support.h"

#include "standalonevst3/src/StateAutosaver.h"
#include "standalonevst3/src/StateFiles.h"
#include "standalonevst3/src/Vst3Host.h"
#include "standalonevst3/src/Vst3Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <sys/stat.h>

using namespace Steinberg;
using namespace Tessoly::Standalone;
using namespace StandaloneTest;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The inode and change time of a file: a save replaces the file, so both move.
std::pair<ino_t, long> Identity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {0, 0};
    return {info.st_ino, info.st_ctim.tv_nsec + info.st_ctim.tv_sec * 1000000000L};
}

std::string PayloadOf(const std::string& path, StateKind kind)
{
    std::vector<char> buffer(Vst3Plugin::kStateBufferSize);
    int64_t size = 0;
    uint64_t tag = 0;
    if (ReadStateFile(path, kind, buffer.data(), static_cast<int64_t>(buffer.size()), size, tag) != StateRead::kRead)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string AsString(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SessionFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BundleBuilt())
            GTEST_SKIP() << "the plug-in bundle is not built";
        UsePrivateDataFolder();
        mP = StateFolder() + kComponentStateName;
        mC = StateFolder() + kControllerStateName;
    }
    void TearDown() override { Stop(); }
    void Start()
    {
        WriteDevicePreferences("Null", NullAudioIODeviceType::kDeviceName, 48000, 512);
        mHost = std::make_unique<Vst3Host>();
        mHost->SetWithWindow(false);
        mHost->AddDeviceType(std::make_unique<NullAudioIODeviceType>());
        ASSERT_EQ(mHost->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\""), 0);
        Vst::ParameterInfo info{};
        ASSERT_EQ(Controller()->getParameterInfo(0, info), kResultOk);
        mId = info.id;
    }
    void Stop()
    {
        if (mHost != nullptr)
            mHost->quit();
        mHost.reset();
    }
    Vst3Plugin& Plugin() { return *mHost->GetPlugin(); }
    Vst::IEditController* Controller() { return Plugin().GetController(); }
    // As the editor does: the controller's value and an edit to the processor.
    void Edit(double value)
    {
        Controller()->setParamNormalized(mId, value);
        Plugin().GetHandler()->performEdit(mId, value);
    }
    StatePair Current()
    {
        StatePair pair;
        EXPECT_TRUE(Plugin().TakeStates(pair));
        return pair;
    }
    // A pair on disk made by a run that left the first parameter at `value`.
    StatePair SavedPairWith(double value)
    {
        Start();
        Edit(value);
        Pump(100);
        const StatePair pair = Current();
        Stop();
        return pair;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::unique_ptr<Vst3Host> mHost;
    std::string mP, mC;
    Vst::ParamID mId = 0;
};

} // namespace

TEST_F(SessionFiles, EditsAreSavedAFewSecondsAfterTheLastOneAndNothingWhileNothingChanges)
{
    SavedPairWith(0.25);
    Start();
    const auto before = Identity(mP);
    ASSERT_NE(before.first, 0u);
    Pump(Vst3Plugin::kAutosaveDelayMs + 1500);
    EXPECT_EQ(Plugin().AutosaveWrites(), 0u) << "nothing changed: nothing saved";
    EXPECT_EQ(Identity(mP), before);

    // A drag: edits every 300 ms for longer than the delay. Nothing is written while it goes on.
    const auto dragStart = std::chrono::steady_clock::now();
    auto lastEdit = dragStart;
    for (int i = 0; i < 12; ++i) {
        Edit(0.5 + i * 0.02);
        lastEdit = std::chrono::steady_clock::now();
        Pump(300);
    }
    EXPECT_EQ(Plugin().AutosaveWrites(), 0u) << "saved in the middle of a drag";
    ASSERT_TRUE(PumpUntil([&] { return Plugin().AutosaveWrites() == 1; }, Vst3Plugin::kAutosaveDelayMs + 3000));
    const double afterLast = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastEdit).count();
    EXPECT_GE(afterLast, Vst3Plugin::kAutosaveDelayMs / 1000.0 - 0.1);
    EXPECT_GT(std::chrono::duration<double>(lastEdit - dragStart).count(), Vst3Plugin::kAutosaveDelayMs / 1000.0);
    // The files on disk hold what the plug-in holds now, the program still running.
    const StatePair now = Current();
    ASSERT_TRUE(PumpUntil([&] { return PayloadOf(mP, StateKind::kComponent) == AsString(now.component); }, 2000));
    EXPECT_EQ(PayloadOf(mC, StateKind::kController), AsString(now.controller));
    EXPECT_NE(Identity(mP), before);

    // Quiet again: no further save.
    const auto saved = Identity(mP);
    Pump(Vst3Plugin::kAutosaveDelayMs + 1500);
    EXPECT_EQ(Plugin().AutosaveWrites(), 1u);
    EXPECT_EQ(Identity(mP), saved);
    // An edit put back before the delay ends leaves the files as they are.
    const double value = Controller()->getParamNormalized(mId);
    Edit(value > 0.5 ? 0.1 : 0.9);
    Pump(200);
    Edit(value);
    Pump(Vst3Plugin::kAutosaveDelayMs + 1500);
    EXPECT_EQ(Plugin().AutosaveWrites(), 1u);
    EXPECT_EQ(Identity(mP), saved);
}

TEST_F(SessionFiles, StateFilesThatAreNotOursAreRefusedAndKeptAside)
{
    const StatePair good = SavedPairWith(0.125);
    const std::string goodP = ReadAll(mP), goodC = ReadAll(mC);
    Start();
    const double fresh = Controller()->getParamNormalized(mId);
    EXPECT_NEAR(fresh, 0.125, 1e-6) << "our pair is restored";
    Stop();

    struct Case {
        const char* name;
        std::string p, c;
        bool componentApplied, controllerApplied;
    };
    const std::string raw(good.component.begin(), good.component.end());
    const Case cases[] = {
        {"swapped", goodC, goodP, false, false},
        {"the plug-in's raw chunk without our header", raw, goodC, false, true},
        {"another program's file", std::string(4096, '\x5a'), goodC, false, true},
        {"an empty file", "", goodC, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", ".refused"}) {
            fs::remove(mP + suffix);
            fs::remove(mC + suffix);
        }
        std::ofstream(mP, std::ios::binary) << c.p;
        std::ofstream(mC, std::ios::binary) << c.c;
        Start();
        EXPECT_EQ(fs::exists(mP + ".refused"), !c.componentApplied);
        EXPECT_EQ(fs::exists(mC + ".refused"), !c.controllerApplied);
        if (!c.componentApplied) {
            EXPECT_EQ(ReadAll(mP + ".refused"), c.p) << "the refused file is kept as it was";
        }
        Stop();
        // What the program writes is ours again.
        EXPECT_FALSE(PayloadOf(mP, StateKind::kComponent).empty());
        EXPECT_FALSE(PayloadOf(mC, StateKind::kController).empty());
    }
}

TEST_F(SessionFiles, ASaveCutShortBetweenItsRenamesLeavesTheOldPairWhichTheNextStartTakes)
{
    SavedPairWith(0.25);
    const std::string oldP = ReadAll(mP), oldC = ReadAll(mC);
    SavedPairWith(0.75);
    const std::string newP = ReadAll(mP);
    // What a crash right after the first rename leaves: the old pair's links, the new sound
    // file beside the old editor file.
    std::ofstream(mP + kStateBackupSuffix, std::ios::binary) << oldP;
    std::ofstream(mC + kStateBackupSuffix, std::ios::binary) << oldC;
    std::ofstream(mP, std::ios::binary) << newP;
    std::ofstream(mC, std::ios::binary) << oldC;
    Start();
    EXPECT_NEAR(Controller()->getParamNormalized(mId), 0.25, 1e-6) << "the whole old pair, not half of each";
    Stop();
    EXPECT_FALSE(fs::exists(mP + kStateBackupSuffix)) << "the next save leaves no links behind";
    EXPECT_FALSE(fs::exists(mC + kStateBackupSuffix));
}
