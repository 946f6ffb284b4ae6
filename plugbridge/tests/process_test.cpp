// The process procedure: bypass, the silent paths and exceptions of one instance among several.
#include "ScriptedHost.h"

#include "plugbridge/src/ProcessAlgorithm.h"

using namespace BridgeTest;
using Tessoly::AaxTestHost::Instance;

namespace {

// Runs the bridge's process procedure through the AAX test host and compares every output sample.
// The levels tell the paths apart: the scripted plug-in plays 0.5 on the first two channels, the
// bypassed input is 0.25 and silence is 0. The procedure takes a range of contexts, so one test
// puts two instances into a single call to see that an exception stays with its own instance.
constexpr int32_t kBlock = 64;

void ExpectChannels(Instance& i, float main, float rest, const char* what)
{
    SCOPED_TRACE(what);
    // A failed ASSERT leaves only this helper, and the calling test goes on. The channel count
    // comes first because the loop indexes that many outputs.
    ASSERT_EQ(i.OutputChannels(), kOutputChannels);
    for (int c = 0; c < kOutputChannels; ++c)
        for (int32_t s = 0; s < kBlock; ++s)
            ASSERT_EQ(i.Output(c)[static_cast<size_t>(s)], c < 2 ? main : rest) << "channel " << c << " sample " << s;
}

TEST(BridgeProcess, BypassCopiesTheStereoInputAndZeroesEveryOtherOutput)
{
    ScriptedInstance i;
    std::fill(i->Input(0).begin(), i->Input(0).end(), 0.25f);
    std::fill(i->Input(1).begin(), i->Input(1).end(), 0.25f);
    i->Automate("MasterBypassID", 1.0);
    EXPECT_EQ(i->BypassPort(), 1);
    Instance::RunBlock({i.instance.get()}, kBlock);
    ExpectChannels(*i, 0.25f, 0.f, "bypassed");
    // Bypass must skip the plug-in altogether, not run it and then overwrite its output.
    EXPECT_EQ(i.calls.processed, 0);
    i->Automate("MasterBypassID", 0.0);
    Instance::RunBlock({i.instance.get()}, kBlock);
    ExpectChannels(*i, 0.5f, 0.f, "playing");
    EXPECT_EQ(i.calls.processed, 1);
}

TEST(BridgeProcess, EverySilentPathZeroesAllOutputs)
{
    Script refused;
    refused.vendor = "Other";
    ScriptedInstance noPlugin(refused);
    Instance::RunBlock({noPlugin.instance.get()}, kBlock);
    ExpectChannels(*noPlugin, 0.f, 0.f, "no hosted plug-in");

    ScriptedInstance restoring;
    bool ranDuringRestore = false;
    // The hook runs inside the plug-in's state call, so this block arrives in the middle of a
    // restore.
    restoring.script.duringSetState = [&] {
        Instance::RunBlock({restoring.instance.get()}, kBlock);
        ExpectChannels(*restoring, 0.f, 0.f, "while a chunk is applied");
        ranDuringRestore = true;
    };
    ASSERT_EQ(restoring->RestoreChunks(restoring->SaveChunks()), AAX_SUCCESS);
    EXPECT_TRUE(ranDuringRestore);
    EXPECT_EQ(restoring.calls.processed, 0);

    // A context whose private data holds no parameters object.
    std::vector<float> buffers(kOutputChannels * kBlock, 7.f);
    std::vector<float*> outputs;
    for (int c = 0; c < kOutputChannels; ++c)
        outputs.push_back(buffers.data() + c * kBlock);
    int32_t length = kBlock, bypass = 0;
    Plugbridge_Parameters* none = nullptr;
    // The private data pointer itself is valid; the parameters pointer it leads to is null.
    AlgorithmContext context{&bypass, nullptr, nullptr, nullptr, nullptr, nullptr, outputs.data(), &length, &none};
    void* contexts[] = {&context};
    Plugbridge_ProcessAlgorithm(contexts, contexts + 1);
    for (float v : buffers)
        ASSERT_EQ(v, 0.f);
}

TEST(BridgeProcess, AnExceptionEndsOnlyItsOwnInstancesBlock)
{
    for (const auto kind : {Script::Throw::kSystem, Script::Throw::kStd, Script::Throw::kOther}) {
        Script throwing;
        throwing.throws = kind;
        // The throwing instance comes first in the range: an exception that ended the loop would
        // leave the second without output.
        ScriptedInstance first(throwing), second;
        LogCapture log("process error\n");
        Instance::RunBlock({first.instance.get(), second.instance.get()}, kBlock);
        ExpectChannels(*first, 0.f, 0.f, "the throwing instance");
        ExpectChannels(*second, 0.5f, 0.f, "the one after it");
        EXPECT_TRUE(log.Contains("Exception in Process - "));
        // The same instance plays again in the next block, so one exception doesn't switch it off.
        first.script.throws = Script::Throw::kNone;
        Instance::RunBlock({first.instance.get(), second.instance.get()}, kBlock);
        ExpectChannels(*first, 0.5f, 0.f, "the next block");
    }
}

} // namespace
