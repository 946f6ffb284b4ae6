// The built ZemProcessor.so through the operating system's loader, walked in the order the
// plug-in uses it: factory, processor, initialise, parameter infos, initial values, set-up,
// blocks, terminate, destroy, unload.
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Tessoly::Processor;

namespace {

// The parameter table as the plug-in binds it: name and reported value count (0 = the
// engine leaves the caller's count alone).
struct Expected {
    const char* mName;
    int mValues;
};
// clang-format off
const Expected kParameters[122] = {
    {"Reserved", 0}, {"MidiMode", 5}, {"MidiCh", 17}, {"UpperCh", 17}, {"LowerCh", 17}, {"BassCh", 17},
    {"UpperSplit", 130}, {"LowerSplit", 130}, {"UpperTranspose", 9}, {"LowerTranspose", 9}, {"BassTranspose", 9},
    {"BassFlute", 0}, {"BassReed", 0}, {"BassSaw", 0}, {"LowerFt1", 0}, {"LowerFt2", 0}, {"LowerFt3", 0},
    {"LowerFt4", 0}, {"LowerFt5", 0}, {"LowerFt6", 0}, {"LowerFt7", 0}, {"LowerFt8", 0}, {"LowerFlute", 0},
    {"LowerReed", 0}, {"LowerSaw", 0}, {"UpperFt1", 0}, {"UpperFt2", 0}, {"UpperFt3", 0}, {"UpperFt4", 0},
    {"UpperFt5", 0}, {"UpperFt6", 0}, {"UpperFt7", 0}, {"UpperFt8", 0}, {"UpperFlute", 0}, {"UpperReed", 0},
    {"UpperSaw", 0}, {"Bass", 2}, {"BassFt", 2}, {"BassDecay", 0}, {"Reverb", 2}, {"VerbMix", 0},
    {"VerbModel", 11}, {"Vibrato", 2}, {"VibRate", 0}, {"VibDepth", 0}, {"Tremolo", 2}, {"TremRate", 0},
    {"TremDepth", 0}, {"PercFt1", 2}, {"PercFt2", 2}, {"PercFt3", 2}, {"PercFt4", 2}, {"PercLong", 2},
    {"ExtMode", 2}, {"VoiceModel", 2}, {"NoiseFloor", 0}, {"ContactAge", 0}, {"TuningC", 0}, {"TuningCis", 0},
    {"TuningD", 0}, {"TuningDis", 0}, {"TuningE", 0}, {"TuningF", 0}, {"TuningFis", 0}, {"TuningG", 0},
    {"TuningGis", 0}, {"TuningA", 0}, {"TuningAis", 0}, {"TuningB", 0}, {"Swell", 0}, {"FxType", 7},
    {"Flanger", 2}, {"FlangRate", 0}, {"FlangDepth", 0}, {"FlangRes", 0}, {"FlangDelay", 0}, {"Phaser", 2},
    {"PhaserRate", 0}, {"PhaserDepth", 0}, {"PhaserFeedback", 0}, {"PhaserStereo", 0}, {"Chorus", 2},
    {"ChorusType", 3}, {"ChorusRate", 0}, {"ChorusAmount", 0}, {"ChorusStereoRate", 0}, {"ChorusStereoWidth", 0},
    {"ChorusDelay", 0}, {"ChorusMix", 0}, {"Delay", 2}, {"DelayTime", 0}, {"DelayFeedback", 0}, {"DelayTone", 0},
    {"DelayDepth", 0}, {"DelayRate", 0}, {"DelayMix", 0}, {"Overdrive", 2}, {"OverdriveDrive", 0},
    {"OverdriveTone", 0}, {"OverdriveGain", 0}, {"WahPedal", 0}, {"AmpType", 3}, {"LesSpeed", 3}, {"LesRate", 0},
    {"LesLowWidth", 0}, {"LesLowShape", 0}, {"LesHighWidth", 0}, {"LesHighShape", 0}, {"LesHighDepth", 0},
    {"LesOutput", 0}, {"AmpDrive", 0}, {"AmpVol", 0}, {"AmpReverb", 0}, {"AmpLow", 0}, {"AmpMid", 0},
    {"AmpHigh", 0}, {"AmpCab", 4}, {"AmpMic", 4}, {"Panic", 2}, {"AllNotesOff", 0}, {"PrevPreset", 0},
    {"NextPreset", 0},
};
// clang-format on

std::string ExpectedName(uint32_t index)
{
    if (index < 122)
        return kParameters[index].mName;
    // The 49 upper keys count from 1: index 122 is UpperKey1 and 170 is UpperKey49.
    if (index < 171)
        return "UpperKey" + std::to_string(index - 121);
    if (index < 220)
        return "LowerKey" + std::to_string(index - 170);
    // Index 220 is BassKey1 and the last one, 232, is BassKey13, so the total is 122 + 49 + 49 +
    // 13 = 233 parameters.
    return "BassKey" + std::to_string(index - 219);
}

// Keeps each logged message as one string with the kind in front, so a test can compare both at
// once: kind 2 with the text "abc" is stored as "2 abc".
class Handler : public IProcessorHandler {
public:
    void Log(const char* text, int32_t kind) override { mLog.push_back(std::to_string(kind) + " " + text); }
    void DumpData(const void*, uint64_t) override {}
    std::vector<std::string> mLog;
};

// What the plug-in pre-fills before asking for a parameter's info.
ProcessorParamInfo Prefilled()
{
    ProcessorParamInfo info;
    // Clearing the whole struct first leaves the name empty and the count, default and reserved
    // fields at 0, so any later difference in them was written by the engine.
    std::memset(&info, 0, sizeof(info));
    info.mMinimum = 0.0f;
    info.mMaximum = 1.0f;
    info.mFlag = 1;
    return info;
}

// Owns the loaded library for one test. The code of the factory and the processor lives in it, so
// the tests declare it first and delete those objects before it goes out of scope; after dlclose
// their destructors may no longer be mapped.
class Library {
public:
    // RTLD_NOW resolves undefined symbols at load time, so a missing one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the library's symbols out of later global lookups.
    Library() : mHandle(dlopen(ZEM_PROCESSOR_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (mHandle)
            dlclose(mHandle);
    }
    void* Handle() const { return mHandle; }
    GetProcessorFactoryFunc Factory() const
    {
        return reinterpret_cast<GetProcessorFactoryFunc>(dlsym(mHandle, kGetProcessorFactoryName));
    }

private:
    void* mHandle;
};

// The buffers of one Process call and the struct that points to them. mData.mOutputs points at
// this object's own mOutputs array, so a Block has to be used where it was constructed: a copy
// would still point into the original.
struct Block {
    std::vector<float> mLeft, mRight;
    std::vector<TessolyMIDIPacket> mMidiIn;
    std::vector<ParameterPacket> mParamIn;
    std::vector<TessolyMIDIPacket> mMidiOut = std::vector<TessolyMIDIPacket>(kMidiOutCapacity);
    std::vector<ProcessorMessage> mMessagesOut = std::vector<ProcessorMessage>(kMessagesOutCapacity);
    float* mOutputs[2];
    TessolyProcessData mData;

    // Both channels start at 7, far outside normal output, so a sample that the engine did not
    // write can be told apart from silence.
    Block(uint32_t samples, const std::vector<TessolyMIDIPacket>& midi, const std::vector<ParameterPacket>& params)
        : mLeft(samples, 7.0f), mRight(samples, 7.0f), mMidiIn(midi), mParamIn(params)
    {
        mOutputs[0] = mLeft.data();
        mOutputs[1] = mRight.data();
        std::memset(&mData, 0, sizeof(mData));
        mData.mOutputs = mOutputs;
        mData.mOutputBusCount = 1;
        mData.mNumSamples = samples;
        // The pointers go to the member copies, not to the arguments, so they stay valid after
        // temporaries passed to the constructor are gone.
        mData.mMidiInCount = static_cast<uint32_t>(mMidiIn.size());
        mData.mMidiIn = mMidiIn.data();
        mData.mParamInCount = static_cast<uint32_t>(mParamIn.size());
        mData.mParamIn = mParamIn.data();
        mData.mMidiOut = mMidiOut.data();
        mData.mMessageOut = mMessagesOut.data();
    }
};

TEST(EngineInterface, TheLibraryExportsOnlyItsFactory)
{
    Library library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    EXPECT_NE(library.Factory(), nullptr);
    // The two mangled names are the constructors of OrganProcessor and OrganProcessorFactory.
    // dlsym looks in the dynamic symbol table, so null shows that they are not exported.
    for (const char* hidden : {"CreateProcessor", "_ZN7Tessoly9Processor14OrganProcessorC1Ev",
                               "_ZN7Tessoly9Processor21OrganProcessorFactoryC1Ev"})
        EXPECT_EQ(dlsym(library.Handle(), hidden), nullptr) << hidden;
}

TEST(EngineInterface, EachCallMakesANewFactoryWithTheSameTexts)
{
    Library library;
    ASSERT_NE(library.Factory(), nullptr);
    IProcessorFactory* first = library.Factory()();
    IProcessorFactory* second = library.Factory()();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (IProcessorFactory* f : {first, second}) {
        // The texts lie where the plug-in reads them: after the table pointer, 256 bytes each.
        const char* base = reinterpret_cast<const char*>(f);
        // With an 8-byte table pointer the second text starts at 8 + 256 = 264 and the third at
        // 264 + 256 = 520. Reading raw offsets makes a change of the object's layout fail here.
        EXPECT_STREQ(base + 8, "1.0.0");
        EXPECT_STREQ(base + 264, "Tessoly");
        EXPECT_STREQ(base + 520, "Zem V");
    }
    delete first;
    delete second;
}

TEST(EngineInterface, WholeCallingOrderOfThePlugIn)
{
    Library library;
    ASSERT_NE(library.Factory(), nullptr);
    IProcessorFactory* factory = library.Factory()();
    ASSERT_NE(factory, nullptr);
    IProcessor* processor = factory->CreateProcessor();
    ASSERT_NE(processor, nullptr);

    Handler handler;
    ASSERT_TRUE(processor->Initialize(&handler));
    const ProcessorInfo* info = processor->GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mParameterNumber, 233u);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mInputNumber, 0u);

    for (uint32_t i = 0; i < info->mParameterNumber; ++i) {
        ProcessorParamInfo p = Prefilled();
        ASSERT_TRUE(processor->GetParameterInfo(i, &p)) << i;
        EXPECT_EQ(std::string(p.mName), ExpectedName(i)) << i;
        // Where the table says 0, and for the keys, the pre-filled 0 has to survive the call.
        EXPECT_EQ(p.mValuesNb, i < 122 ? kParameters[i].mValues : 0) << p.mName;
        // Everything but the name and the count stays as the caller set it.
        EXPECT_EQ(p.mMinimum, 0.0f);
        EXPECT_EQ(p.mMaximum, 1.0f);
        EXPECT_EQ(p.mDefault, 0.0f);
        EXPECT_EQ(p.mFlag, 1);
        EXPECT_EQ(p.mReserved, 0u);
    }
    ProcessorParamInfo beyond = Prefilled();
    // 233 is the first index past the end; the refused call must leave the name empty.
    EXPECT_FALSE(processor->GetParameterInfo(233, &beyond));
    EXPECT_EQ(beyond.mName[0], 0);

    // Initial values, as a plug-in would bind them: no transposition, swell open, a footage.
    for (uint32_t i : {8u, 9u, 10u})
        EXPECT_TRUE(processor->SetParameter(i, 0.5f));
    // By the table, 69 is Swell, 25 is UpperFt1 and 33 is UpperFlute.
    EXPECT_TRUE(processor->SetParameter(69, 1.0f));
    EXPECT_TRUE(processor->SetParameter(25, 1.0f));
    EXPECT_TRUE(processor->SetParameter(33, 1.0f));

    const float rate = 48000.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));

    // A block without entries still overwrites both channels.
    Block empty(256, {}, {});
    EXPECT_TRUE(processor->Process(&empty.mData));
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_NE(empty.mLeft[i], 7.0f);
        ASSERT_NE(empty.mRight[i], 7.0f);
    }
    EXPECT_EQ(empty.mData.mParamOutCount, 0u);

    // A note plays and its key is reported back.
    Block note(512, {{0x90, 69, 127, 0, 0, 3}}, {});
    EXPECT_TRUE(processor->Process(&note.mData));
    ASSERT_EQ(note.mData.mParamOutCount, 1u);
    // The upper manual starts at note 36, so note 69 is key 33 counted from 0 and its index is 122
    // + 33 = 155. Velocity 127 comes back as 1.0.
    EXPECT_EQ(note.mData.mParamOut[0].mIndex, 122u + 33u);
    EXPECT_EQ(note.mData.mParamOut[0].mSampleOffset, 0);
    EXPECT_EQ(note.mData.mParamOut[0].mValue, 1.0f);
    double energy = 0.0;
    // No note-off was sent, so the key stays down over these 20 x 512 = 10240 samples, about 0.21
    // s at 48 kHz.
    for (int i = 0; i < 20; ++i) {
        Block b(512, {}, {});
        processor->Process(&b.mData);
        for (float s : b.mLeft)
            energy += s * s;
    }
    EXPECT_GT(energy, 1e-3);

    EXPECT_TRUE(processor->Terminate());
    // The factory goes first, so the processor must be able to outlive it. Both are deleted while
    // the library is still loaded.
    delete factory;
    delete processor;
    EXPECT_TRUE(handler.mLog.empty());
}

TEST(EngineInterface, ValuesStatesAndIndexLimits)
{
    Library library;
    ASSERT_NE(library.Factory(), nullptr);
    IProcessorFactory* factory = library.Factory()();
    IProcessor* processor = factory->CreateProcessor();
    Handler handler;
    processor->Initialize(&handler);

    for (uint32_t i = 0; i < 233; ++i) {
        float value = -1.0f;
        ASSERT_TRUE(processor->GetParameter(i, &value));
        // Indexes 57 to 68 are the twelve tunings, whose middle value 0.5 means no detuning;
        // everything else starts at 0.
        EXPECT_EQ(value, i >= 57 && i <= 68 ? 0.5f : 0.0f) << i;
    }
    float untouched = 3.0f;
    EXPECT_FALSE(processor->GetParameter(233, &untouched));
    EXPECT_EQ(untouched, 3.0f);
    EXPECT_FALSE(processor->SetParameter(233, 0.5f));

    // A key through SetParameter plays nothing and reads 0.
    EXPECT_TRUE(processor->SetParameter(150, 1.0f));
    // Index 150 is UpperKey29 (150 - 121). Starting from -1 shows that GetParameter really wrote
    // the 0.
    float key = -1.0f;
    processor->GetParameter(150, &key);
    EXPECT_EQ(key, 0.0f);

    void* data = &handler;
    uint64_t size = 99;
    EXPECT_TRUE(processor->GetState(&data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    // The bytes are accepted, yet MidiMode (index 1), read back below, keeps its 0.
    const char bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(processor->SetState(bytes, sizeof(bytes)));
    float mode = -1.0f;
    processor->GetParameter(1, &mode);
    EXPECT_EQ(mode, 0.0f);

    delete factory;
    delete processor;
}

TEST(EngineInterface, InvalidRatesAreRefusedWithTheMessage)
{
    Library library;
    ASSERT_NE(library.Factory(), nullptr);
    IProcessorFactory* factory = library.Factory()();
    IProcessor* processor = factory->CreateProcessor();

    // Before Initialize the text goes to the standard output.
    testing::internal::CaptureStdout();
    const float zero = 0.0f;
    EXPECT_FALSE(processor->SetUpProcessing(&zero));
    // With no handler to receive it, the message is followed by a warning line on the same stream.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "## Zem V Processor - Invalid sample rate.\n Warning: Processor Handler not initialized\n");

    Handler handler;
    processor->Initialize(&handler);
    // NaN compares false with every number, so a test for rate <= 0 alone would let it through,
    // and positive infinity as well.
    for (float rate : {0.0f, -1.0f, NAN, INFINITY, -INFINITY}) {
        // Cleared for each rate, so the size check below proves exactly one message per refusal.
        handler.mLog.clear();
        EXPECT_FALSE(processor->SetUpProcessing(&rate)) << rate;
        ASSERT_EQ(handler.mLog.size(), 1u);
        EXPECT_EQ(handler.mLog[0], "2 ## Zem V Processor - Invalid sample rate.");
    }
    delete factory;
    delete processor;
}

} // namespace
