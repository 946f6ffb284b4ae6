// The built module "Zem V.so" in a host of our own: factory and class ids, exports, buses,
// notes to audio, sample-accurate automation, MIDI controllers, state round trips, broken
// state chunks and repeated create/process/terminate cycles.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

using namespace Steinberg;
using TestHost::Instance;
using TestHost::MappedDelivery;
using TestHost::Module;

namespace {

constexpr uint32 kFourCC(char a, char b, char c, char d)
{
    return (uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) | uint32(uint8(d));
}

// Parameter ids of the content description.
constexpr Vst::ParamID kUpperFt1 = 24;
constexpr Vst::ParamID kLowerFt1 = 13;
constexpr Vst::ParamID kBass = 35;
constexpr Vst::ParamID kSwell = 68;
constexpr Vst::ParamID kAmpType = 100;

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += double(x[i]) * x[i];
    return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

// Frequency of the strongest spectral line between lo and hi Hz (parabolic peak refinement).
double PeakFrequency(const std::vector<float>& x, double rate, double lo, double hi)
{
    const size_t n = 16384;
    const size_t start = x.size() - n;
    double best = 0.0;
    double bestF = 0.0;
    auto magnitude = [&](double f) {
        std::complex<double> acc = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
            acc += w * double(x[start + i]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / rate);
        }
        return std::abs(acc);
    };
    for (double f = lo; f <= hi; f += rate / double(n)) {
        const double m = magnitude(f);
        if (m > best) {
            best = m;
            bestF = f;
        }
    }
    // Refine within one bin.
    for (double step = rate / double(n) / 4.0; step > 0.01; step /= 2.0)
        for (double f : {bestF - step, bestF + step}) {
            const double m = magnitude(f);
            if (m > best) {
                best = m;
                bestF = f;
            }
        }
    return bestF;
}

// Waits (up to two seconds) until the controller shows `value` for `id`; its reads take what
// reached it from other threads.
bool WaitForController(Instance& p, Vst::ParamID id, double value)
{
    for (int i = 0; i < 400; ++i) {
        if (std::fabs(p.mController->getParamNormalized(id) - value) < 1e-6)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class ModuleHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mModule.mLoaded) << mModule.mError;
        ASSERT_NE(mModule.mFactory, nullptr);
    }

    // Only footage 1 of the upper manual, no lower manual, no bass, no speaker stage.
    static void PlainRegistration(Instance& p)
    {
        for (Vst::ParamID i = 0; i < 8; ++i) {
            p.mChanges.AddChange(kUpperFt1 + i, 0, i == 0 ? 1.0 : 0.0);
            p.mChanges.AddChange(kLowerFt1 + i, 0, 0.0);
        }
        p.mChanges.AddChange(kBass, 0, 0.0);
        p.mChanges.AddChange(kAmpType, 0, 0.0);
        p.mChanges.AddChange(kSwell, 0, 1.0);
    }

    // Half a second of A4 on the plain registration; the samples are those of the warmed-up tone.
    static std::vector<float> PlayA4(Instance& p)
    {
        PlainRegistration(p);
        p.mEvents.AddNoteOn(0, 0, 69, 0.8f);
        std::vector<float> warm;
        p.Render(24000, 512, warm);
        return warm;
    }

    Module mModule;
    Vst::HostApplication mHost;
};

TEST_F(ModuleHostTest, FactoryPublishesExactlyTheTwoClasses)
{
    IPluginFactory* again = mModule.CreateFactory();
    EXPECT_EQ(again, mModule.mFactory);
    again->release();

    PFactoryInfo info;
    ASSERT_EQ(mModule.mFactory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Tessoly");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    ASSERT_EQ(mModule.mFactory->countClasses(), 2);

    FUnknownPtr<IPluginFactory2> factory2(mModule.mFactory);
    ASSERT_TRUE(factory2);
    const struct {
        uint32 word4;
        const char* category;
        const char* subCategories;
        uint32 flags;
    } expected[] = {
        {kFourCC('P', 'r', 'o', 'c'), "Audio Module Class", "Instrument|Synth", 1},
        {kFourCC('C', 't', 'r', 'l'), "Component Controller Class", "", 0},
    };
    for (int32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PClassInfo2 c;
        ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
        const FUID id(kFourCC('T', 'e', 's', 's'), kFourCC('Y', 'B', 'O', 'S'), kFourCC('Z', 'e', 'm', 'A'),
                      expected[i].word4);
        EXPECT_TRUE(FUID::fromTUID(c.cid) == id);
        EXPECT_STREQ(c.category, expected[i].category);
        EXPECT_STREQ(c.subCategories, expected[i].subCategories);
        EXPECT_STREQ(c.name, "Zem V");
        EXPECT_STREQ(c.version, "1.0.0");
        EXPECT_STREQ(c.sdkVersion, "VST 3.5.2");
        EXPECT_STREQ(c.vendor, "");
        EXPECT_EQ(c.classFlags, expected[i].flags);
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
    }
}

TEST_F(ModuleHostTest, ModuleExportsOnlyItsEntryPoints)
{
    const std::string command = "nm -D --defined-only '" + TestHost::ModulePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof(line), pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        symbols.insert(s.substr(s.rfind(' ') + 1));
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(symbols, (std::set<std::string>{"ExitDll", "GetPluginFactory", "InitDll", "ModuleEntry", "ModuleExit",
                                              "VSTPluginMain"}));
}

TEST_F(ModuleHostTest, BusesAndArrangements)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    EXPECT_EQ(p.mComponent->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ(p.mComponent->getBusCount(Vst::kEvent, Vst::kOutput), 0);
    ASSERT_EQ(p.mComponent->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    ASSERT_EQ(p.mComponent->getBusCount(Vst::kEvent, Vst::kInput), 1);
    Vst::BusInfo bus;
    ASSERT_EQ(p.mComponent->getBusInfo(Vst::kAudio, Vst::kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, Vst::kMain);
    EXPECT_TRUE(bus.flags & Vst::BusInfo::kDefaultActive);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bus.name)), u"Stereo Out");
    ASSERT_EQ(p.mComponent->getBusInfo(Vst::kEvent, Vst::kInput, 0, bus), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bus.name)), u"Midi In");

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement lcr = Vst::SpeakerArr::k30Cine;
    const struct {
        Vst::SpeakerArrangement* outputs;
        int32 count;
        tresult result;
    } cases[] = {{&stereo, 1, kResultOk}, {&lcr, 1, kResultFalse}, {&mono, 1, kResultFalse}, {nullptr, 0, kResultOk}};
    for (const auto& c : cases)
        EXPECT_EQ(p.mProcessor->setBusArrangements(nullptr, 0, c.outputs, c.count), c.result);
    EXPECT_EQ(p.mProcessor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    EXPECT_NE(p.mProcessor->canProcessSampleSize(Vst::kSample64), kResultTrue);
}

TEST_F(ModuleHostTest, NotesSoundAtTheirPitch)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    std::vector<float> silence;
    PlainRegistration(p);
    p.Render(4800, 512, silence);
    EXPECT_LT(Rms(silence, 0, silence.size()), 1e-4);

    double previous = 0.0;
    for (int16 pitch : {57, 69}) {
        SCOPED_TRACE(pitch);
        p.mEvents.AddNoteOn(0, 0, pitch, 0.8f);
        std::vector<float> left;
        std::vector<float> right;
        p.Render(48000, 512, left, &right);
        p.mEvents.AddNoteOff(0, 0, pitch);
        std::vector<float> tail;
        p.Render(24000, 512, tail);
        for (float v : left)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(Rms(left, 24000, 48000), 1e-3);
        const double f = PeakFrequency(left, 48000.0, 50.0, 2000.0);
        const double expected = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        // The key's own tone wheel, in some octave: tone wheels are within a few cents.
        const double octaves = std::log2(f / expected);
        EXPECT_NEAR(octaves, std::round(octaves), 0.01) << f;
        if (previous > 0.0) {
            EXPECT_NEAR(f / previous, 2.0, 0.01);
        }
        previous = f;
    }
}

TEST_F(ModuleHostTest, AutomationLandsOnItsSample)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    const std::vector<float> warm = PlayA4(p);
    ASSERT_GT(Rms(warm, 12000, 24000), 1e-3);

    // Swell to 0 at sample 300 of one block: the level falls from there on, not before.
    p.mChanges.AddChange(kSwell, 300, 0.0);
    std::vector<float> block;
    p.Render(512, 512, block);
    std::vector<float> after;
    p.Render(4800, 512, after);
    const double before = Rms(block, 0, 300);
    EXPECT_GT(before, 0.5 * Rms(warm, 23000, 24000));
    EXPECT_LT(Rms(after, 2400, 4800), 0.05 * before);
    // The glide starts at the point: the first samples after it are still loud, the samples
    // just before it are untouched.
    EXPECT_GT(Rms(block, 250, 300), 0.5 * before);
}

TEST_F(ModuleHostTest, EmptyBlocksKeepTheirParameterChanges)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    const std::vector<float> warm = PlayA4(p);
    ASSERT_GT(Rms(warm, 12000, 24000), 1e-3);

    // A host flushing the swell with a block of no samples: the next blocks obey it.
    p.mChanges.AddChange(kSwell, 0, 0.0);
    p.Process(0);
    EXPECT_EQ(p.mLastResult, kResultOk);
    std::vector<float> after;
    p.Render(9600, 512, after);
    EXPECT_LT(Rms(after, 4800, 9600), 0.05 * Rms(warm, 12000, 24000));
}

TEST_F(ModuleHostTest, ControllersReachTheirParameters)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    FUnknownPtr<Vst::IMidiMapping> mapping(p.mController);
    ASSERT_TRUE(mapping);
    Vst::ParamID expression = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, 11, expression), kResultOk);
    Vst::ParamID other = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 3, 7, other), kResultOk);
    EXPECT_EQ(other, expression - 11 + 3 * 128 + 7);
    EXPECT_NE(mapping->getMidiControllerAssignment(0, 0, Vst::kAfterTouch, other), kResultOk);
    EXPECT_NE(mapping->getMidiControllerAssignment(0, 16, 7, other), kResultOk);

    // The host delivers the controller as its helper parameter; CC 11 is the swell.
    p.mHandler.Clear();
    ASSERT_TRUE(p.MoveController(MappedDelivery::kBoth, 0, 11, 0.25));
    for (int i = 0; i < 3; ++i)
        p.Process(64);
    EXPECT_EQ(p.OutputsOf(kSwell), std::vector<double>{0.25});
    EXPECT_TRUE(WaitForController(p, kSwell, 0.25));

    // An unassigned controller and the bank selects change nothing.
    p.mHandler.Clear();
    p.mOutputCount = 0;
    Vst::ParamID bank = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, 0, bank), kResultOk);
    ASSERT_TRUE(p.MoveController(MappedDelivery::kBoth, 0, 0, 1.0));
    ASSERT_TRUE(p.MoveController(MappedDelivery::kBoth, 0, 32, 1.0));
    ASSERT_TRUE(p.MoveController(MappedDelivery::kBoth, 0, 3, 1.0)); // CC 3: nothing
    for (int i = 0; i < 3; ++i)
        p.Process(64);
    std::this_thread::sleep_for(std::chrono::milliseconds(250)); // two passes of the reports
    EXPECT_NEAR(p.mController->getParamNormalized(kSwell), 0.25, 1e-6);
    EXPECT_EQ(p.mOutputCount, 0u);
    EXPECT_EQ(p.mHandler.CountPerformEdits(), 0u);

    // Out-of-range host values change nothing.
    EXPECT_EQ(p.mController->setParamNormalized(kSwell, 1.5), kResultFalse);
    EXPECT_EQ(p.mController->setParamNormalized(kSwell, -1.0), kResultOk);
    EXPECT_NEAR(p.mController->getParamNormalized(kSwell), 0.25, 1e-6);
}

// Every id the host was given reaches its own parameter, the first, last and one between of the
// sound's parameters (the controller helpers after them take no values); an id it was never
// given reaches none.
TEST_F(ModuleHostTest, HostIdsReachTheirOwnParameterAndNoOther)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    const int32 count = p.mController->getParameterCount();
    FUnknownPtr<Vst::IMidiMapping> mapping(p.mController);
    ASSERT_TRUE(mapping);
    Vst::ParamID firstHelper = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, 0, firstHelper), kResultOk);
    const auto sound = static_cast<int32>(firstHelper);
    ASSERT_GT(sound, 2);
    ASSERT_LE(sound, count);
    for (const int32 index : {0, sound / 2, sound - 1}) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.mController->getParameterInfo(index, info), kResultOk);
        const double wanted = p.mController->getParamNormalized(info.id) > 0.5 ? 0.25 : 0.75;
        ASSERT_EQ(p.mController->setParamNormalized(info.id, wanted), kResultOk) << info.id;
        EXPECT_NEAR(p.mController->getParamNormalized(info.id), wanted, 1e-6) << info.id;
    }
    for (const Vst::ParamID unknown : {static_cast<Vst::ParamID>(count), static_cast<Vst::ParamID>(count + 1),
                                       static_cast<Vst::ParamID>(0x7fffffff), static_cast<Vst::ParamID>(0xffffffff)}) {
        EXPECT_EQ(p.mController->setParamNormalized(unknown, 0.5), kResultFalse) << unknown;
        EXPECT_EQ(p.mController->getParamNormalized(unknown), 0.0) << unknown;
    }
}

// A mapped controller acts once, whoever the host tells of it: the processor applies it in the
// sound, its output changes tell the host and its report tells the controller; a relative
// controller moves by its step once, never twice, and no edit echoes a move back.
TEST_F(ModuleHostTest, MappedControllersActOnceWhoeverTheHostTells)
{
    // The user's configuration, in the data folder: CC 11 on the swell, CC 22 moving it relatively.
    const std::string tmp = TestSupport::PrivateDataFolder() + "/Zem V/tmp";
    std::filesystem::create_directories(tmp);
    TestSupport::WriteFile(tmp, "plugin.prefmidi.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><defaultmidiconfig name=\"Default\"/>"
                           "<midiconfig name=\"Default\"><assignment controller=\"11\" channel=\"0\" paramid=\"68\"/>"
                           "<assignment controller=\"22\" channel=\"0\" paramid=\"68\" isrelative=\"1\"/>"
                           "</midiconfig></rootnode>");
    const struct {
        const char* name;
        MappedDelivery delivery;
        bool forwardOutputs;
    } cases[] = {
        {"processor only (Ardour)", MappedDelivery::kProcessorOnly, false},
        {"processor only, outputs forwarded", MappedDelivery::kProcessorOnly, true},
        {"controller only", MappedDelivery::kControllerOnly, false},
        {"both", MappedDelivery::kBoth, false},
        {"both, outputs forwarded", MappedDelivery::kBoth, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Instance p(mModule.mFactory, &mHost);
        ASSERT_TRUE(p.Ok());
        p.mForwardOutputChanges = c.forwardOutputs;
        const std::vector<float> warm = PlayA4(p);
        const double level = Rms(warm, 12000, 24000);
        ASSERT_GT(level, 1e-3);
        ASSERT_EQ(p.mController->setParamNormalized(kSwell, 1.0), kResultOk); // what the host set
        p.mHandler.Clear();
        p.mOutputCount = 0;

        ASSERT_TRUE(p.MoveController(c.delivery, 0, 11, 0.0, 100));
        std::vector<float> after;
        p.Render(9600, 512, after);
        EXPECT_LT(Rms(after, 4800, 9600), 0.05 * level) << "the sound follows";
        EXPECT_EQ(p.OutputsOf(kSwell), std::vector<double>{0.0}) << "the host is told once";
        EXPECT_TRUE(WaitForController(p, kSwell, 0.0)) << "the controller follows";

        ASSERT_TRUE(p.MoveController(c.delivery, 0, 22, 0.75));
        p.Render(2048, 512, after);
        EXPECT_TRUE(WaitForController(p, kSwell, 0.25));
        // Long enough for a second application to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        p.Render(2048, 512, after);
        EXPECT_NEAR(p.mController->getParamNormalized(kSwell), 0.25, 1e-6);
        const std::vector<double> outputs = p.OutputsOf(kSwell);
        EXPECT_EQ(outputs.size(), 2u);
        if (!outputs.empty())
            EXPECT_NEAR(outputs.back(), 0.25, 1e-6);
        EXPECT_EQ(p.mHandler.CountPerformEdits(), 0u) << "no edit sends a move back to the processor";
    }
    std::filesystem::remove(tmp + "/plugin.prefmidi.xml");
}

TEST_F(ModuleHostTest, StatesRoundTripByteForByte)
{
    std::vector<uint8_t> component;
    std::vector<uint8_t> controller;
    {
        Instance p(mModule.mFactory, &mHost);
        ASSERT_TRUE(p.Ok());
        ASSERT_EQ(p.mController->setParamNormalized(kSwell, 0.3), kResultOk);
        ASSERT_EQ(p.mController->setParamNormalized(kUpperFt1 + 2, 0.125), kResultOk);
        p.mChanges.AddChange(kSwell, 0, 0.3);
        p.mChanges.AddChange(kUpperFt1 + 2, 0, 0.125);
        p.Process(64);
        component = p.ComponentState();
        controller = p.ControllerState();
        ASSERT_FALSE(component.empty());
        ASSERT_FALSE(controller.empty());
    }
    Instance q(mModule.mFactory, &mHost);
    ASSERT_TRUE(q.Ok());
    q.mHandler.Clear();
    ASSERT_EQ(q.SetComponentState(component), kResultOk);
    {
        auto* s = Instance::StreamOf(component);
        ASSERT_EQ(q.mController->setComponentState(s), kResultOk);
        s->release();
    }
    ASSERT_EQ(q.SetControllerState(controller), kResultOk);
    EXPECT_NEAR(q.mController->getParamNormalized(kSwell), 0.3, 1e-6);
    EXPECT_NEAR(q.mController->getParamNormalized(kUpperFt1 + 2), 0.125, 1e-6);
    EXPECT_EQ(q.ComponentState(), component);
    EXPECT_EQ(q.ControllerState(), controller);

    // Restoring is no edit: the host is told to reread the values, nothing is automated.
    EXPECT_EQ(q.mHandler.CountPerformEdits(), 0u);
    const auto restarts = q.mHandler.Restarts();
    ASSERT_FALSE(restarts.empty());
    for (int32 flags : restarts)
        EXPECT_TRUE(flags & Vst::kParamValuesChanged);
}

TEST_F(ModuleHostTest, BrokenStateChunksChangeNothing)
{
    Instance p(mModule.mFactory, &mHost);
    ASSERT_TRUE(p.Ok());
    const std::vector<uint8_t> component = p.ComponentState();
    const std::vector<uint8_t> controller = p.ControllerState();
    ASSERT_FALSE(component.empty());

    const char* env = std::getenv("ZEM_STATE_FUZZ_COUNT");
    const int count = env != nullptr ? std::atoi(env) : 500; // ZEM_STATE_FUZZ_COUNT=10000 by hand
    std::mt19937 random(1234);
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> chunk = (i % 2 == 0) ? component : controller;
        switch (i % 4) {
        case 0: // cut short
            chunk.resize(random() % chunk.size());
            break;
        case 1: // random bytes
            for (auto& b : chunk)
                b = static_cast<uint8_t>(random());
            break;
        default: // a few bytes flipped, one of them in the archive's header
            chunk[random() % std::min<size_t>(chunk.size(), 40)] ^= static_cast<uint8_t>(1 + random() % 255);
            for (int k = 0; k < 4; ++k)
                chunk[random() % chunk.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            break;
        }
        const tresult a = p.SetComponentState(chunk);
        const tresult b = p.SetControllerState(chunk);
        if (a != kResultOk) {
            ++refused;
            ASSERT_EQ(p.ComponentState(), component) << "refused chunk " << i << " changed the processor";
        }
        if (b != kResultOk) {
            ASSERT_EQ(p.ControllerState(), controller) << "refused chunk " << i << " changed the controller";
        }
        if (a == kResultOk || b == kResultOk) {
            // An accepted mutation may change values: start again from the saved ones.
            ASSERT_EQ(p.SetComponentState(component), kResultOk);
            ASSERT_EQ(p.SetControllerState(controller), kResultOk);
        }
    }
    EXPECT_GT(refused, count / 2);
}

TEST_F(ModuleHostTest, RepeatedLifecyclesLeaveNoThreads)
{
    {
        Instance warm(mModule.mFactory, &mHost);
        ASSERT_TRUE(warm.Ok());
    }
    const int threads = TestHost::ThreadCount();
    const char* env = std::getenv("ZEM_LIFECYCLE_COUNT");
    // Each cycle sets the engine up for 48 kHz (tables, responses): CI runs a few, a soak
    // run sets ZEM_LIFECYCLE_COUNT=200.
    const int cycles = env != nullptr ? std::atoi(env) : 6;
    for (int i = 0; i < cycles; ++i) {
        Instance p(mModule.mFactory, &mHost, 48000.0, 64);
        ASSERT_TRUE(p.Ok());
        p.mEvents.AddNoteOn(0, 0, 60 + i % 12, 0.7f);
        p.Process(64);
        p.Process(64);
    }
    // The log engine's reader may still be winding down; give it a moment.
    for (int wait = 0; wait < 100 && TestHost::ThreadCount() > threads; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TestHost::ThreadCount(), threads);
}

} // namespace
