// The effect parameters over a hosted plug-in: the check of the plug-in, the AAX parameters,
// updates in both directions, the chunk "ZemA" and the log engine's life.
#include "ScriptedHost.h"

#include <cstring>

using namespace BridgeTest;
using Tessoly::AaxTestHost::AutomationEvent;
using Tessoly::AaxTestHost::ChunkStore;

namespace {

// Drives the bridge's parameters object through the AAX test host, with a scripted plug-in behind
// it that records what reaches it. The bypass sits at index 0 and plug-in parameter k at index k +
// 1, under the decimal id k. Host updates, plug-in edits and chunks are followed from one end to
// the other by comparing the AAX values with the recorded calls or the scripted state. The last
// tests cover where the module is searched for and how long the log engine lives. The constant is
// "ZemA" in ASCII.
constexpr AAX_CTypeID kZemA = 0x5A656D41;

int32_t ParameterCount(ScriptedInstance& i)
{
    int32_t n = 0;
    i->Parameters()->GetNumberOfParameters(&n);
    return n;
}

TEST(BridgeParameters, OnlyTheExpectedMakerAndIdAreHosted)
{
    struct Case {
        const char* vendor;
        int32_t id;
        bool hosted;
    };
    // Vendor and id must both fit: "TESSOLY" passes with the id 'YboS', while "tessoly" with 1234
    // is refused for its id and "Tessoly Labs" for its name, although the id 0 passes elsewhere.
    const Case cases[] = {
        {"Tessoly", 0, true},       {"TESSOLY", static_cast<int32_t>(AAX_FourCC('Y', 'b', 'o', 'S')), true},
        {"Tessoly Labs", 0, false}, {"", -1, false},
        {"tessoly", 1234, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        Script script;
        script.vendor = c.vendor;
        script.uniqueId = c.id;
        ScriptedInstance i(script);
        EXPECT_EQ(i.Parameters().GetFakeHost() != nullptr, c.hosted);
        EXPECT_EQ(i.calls.created, c.hosted ? 1 : 0);
        // A refused plug-in leaves the bypass alone; a hosted one adds its three parameters to it.
        EXPECT_EQ(ParameterCount(i), c.hosted ? 4 : 1);
    }
}

TEST(BridgeParameters, HostedParametersFollowTheBypassInIndexOrder)
{
    ScriptedInstance i;
    AAX_IEffectParameters& p = *i->Parameters();
    AAX_IParameter* bypass = p.GetParameterByIndex(0);
    ASSERT_NE(bypass, nullptr);
    EXPECT_STREQ(bypass->Identifier(), "MasterBypassID");
    EXPECT_STREQ(bypass->Name(), "Master Bypass");
    EXPECT_EQ(bypass->GetType(), AAX_eParameterType_Discrete);
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2u);
    EXPECT_EQ(bypass->GetNormalizedDefaultValue(), 0.0);
    char text[32];
    ASSERT_TRUE(bypass->GetNormalizedValueString(0.0, text, sizeof text));
    EXPECT_STREQ(text, "bypass");
    ASSERT_TRUE(bypass->GetNormalizedValueString(1.0, text, sizeof text));
    EXPECT_STREQ(text, "on");
    for (int k = 0; k < 3; ++k) {
        AAX_IParameter* hosted = p.GetParameterByIndex(k + 1);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(std::string(hosted->Identifier()), std::to_string(k));
        EXPECT_EQ(hosted->Name(), i.script.names[static_cast<size_t>(k)]);
        // The AAX side returns a double, so it is narrowed first; a float default such as 0.1f
        // would otherwise differ from its nearest double.
        EXPECT_FLOAT_EQ(static_cast<float>(hosted->GetNormalizedDefaultValue()),
                        i.script.defaults[static_cast<size_t>(k)]);
        EXPECT_EQ(hosted->GetNumberOfSteps(), 50u);
        EXPECT_TRUE(hosted->Automatable());
    }
    // Index 2 is plug-in parameter 1, because the bypass takes index 0.
    ASSERT_TRUE(p.GetParameterByIndex(2)->GetNormalizedValueString(0.5, text, sizeof text));
    EXPECT_STREQ(text, "0.50");
}

TEST(BridgeParameters, HostUpdatesReachThePluginUnlessItHoldsTheValueAlready)
{
    ScriptedInstance i;
    EXPECT_EQ(i->Automate("1", 0.9), AAX_SUCCESS);
    // Back to the default: still a change for the plug-in, which holds 0.9 now.
    EXPECT_EQ(i->Automate("1", 0.5), AAX_SUCCESS);
    // What the plug-in holds already is not sent again.
    EXPECT_EQ(i->Automate("1", 0.5), AAX_SUCCESS);
    // Three updates give two calls: 0.9 and the way back to 0.5 are changes, the repeated 0.5 is
    // not. Controller and processor must see the same values in the same order.
    const std::vector<std::pair<int32_t, double>> expected = {{1, 0.9}, {1, 0.5}};
    EXPECT_EQ(i.calls.toController, expected);
    EXPECT_EQ(i.calls.toProcessor, expected);
    EXPECT_DOUBLE_EQ(i->Parameters()->GetParameterByID("1")->GetNormalizedValue(), 0.5);

    // These ids catch a lenient parser: "01x" read up to its first letter would be parameter 1,
    // twenty nines overflow 64 bits, and "3" is one past the last id.
    for (const char* id : {"MasterBypassID", "3", "-1", "01x", "99999999999999999999", ""})
        i->Automate(id, 0.3);
    EXPECT_EQ(i.calls.toController.size(), 2u) << "bypass and unknown ids never reach the plug-in";
    EXPECT_EQ(i->Automate("3", 0.3), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST(BridgeParameters, PluginEditsBecomeAutomationAnsweredByTheHost)
{
    ScriptedInstance i;
    Plugbridge_Parameters& p = i.Parameters();
    p.TouchParameter("2");
    // This only posts a request. The AAX value is checked after Idle, once the host's answer has
    // come back, so the host stays the one that sets it.
    p.SetParameterNormalizedValue("2", 0.125);
    p.ReleaseParameter("2");
    ASSERT_EQ(i->Automation().size(), 3u);
    EXPECT_EQ(i->Automation()[0].kind, AutomationEvent::Kind::kTouch);
    EXPECT_EQ(i->Automation()[1].kind, AutomationEvent::Kind::kSet);
    EXPECT_EQ(i->Automation()[1].id, "2");
    EXPECT_DOUBLE_EQ(i->Automation()[1].value, 0.125);
    EXPECT_EQ(i->Automation()[2].kind, AutomationEvent::Kind::kRelease);
    i->Idle(); // the host answers the set request
    EXPECT_DOUBLE_EQ(p.GetParameterByID("2")->GetNormalizedValue(), 0.125);
}

TEST(BridgeParameters, ChunkListSizeAndByteIdenticalRoundTrip)
{
    ScriptedInstance a;
    int32_t count = 0;
    ASSERT_EQ(a->Parameters()->GetNumberOfChunks(&count), AAX_SUCCESS);
    // Index 0 is the base class's chunk and index 1 the bridge's own, the one that carries the
    // plug-in's state.
    ASSERT_EQ(count, 2);
    AAX_CTypeID id = 0;
    a->Parameters()->GetChunkIDFromIndex(1, &id);
    EXPECT_EQ(id, kZemA);
    uint32_t size = 0;
    a->Parameters()->GetChunkSize(kZemA, &size);
    // The component state starts with 5 bytes, 3 more bytes of state follow, and 60 bytes are a
    // fixed part.
    EXPECT_EQ(size, 5u + 3u + 60u);

    // Growing the state from 5 to 7 bytes after the size query shows that saving measures again:
    // the chunk is now 7 + 3 + 60 = 70 bytes.
    a.script.component = {10, 20, 30, 40, 50, 60, 70};
    a->Automate("0", 0.75);
    const auto saved = a->SaveChunks();
    ASSERT_EQ(saved.count(kZemA), 1u);
    const std::vector<char>& bytes = saved.at(kZemA);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data());
    EXPECT_EQ(chunk->fSize, 7 + 3 + 60);
    // Data bytes 18 to 69 are checked (7 + 3 + 8 = 18). Leftover memory there would make two saves
    // of the same state differ and break the byte comparison below.
    for (size_t k = kAAX_ChunkHeaderSize + 7 + 3 + 8; k < bytes.size(); ++k)
        ASSERT_EQ(bytes[k], 0) << "byte " << k << " carries nothing and is zeroed";

    ScriptedInstance b;
    ASSERT_EQ(b->RestoreChunks(saved), AAX_SUCCESS);
    EXPECT_EQ(b.script.component, a.script.component);
    EXPECT_DOUBLE_EQ(b->Parameters()->GetParameterByID("0")->GetNormalizedValue(), 0.75);
    // The whole store is compared, so the base's chunk must come back identical as well as "ZemA".
    EXPECT_EQ(b->SaveChunks(), saved);
    EXPECT_FALSE(b.Parameters().IsRestoring());
}

TEST(BridgeParameters, RestoredStateWinsOverTheAaxValuesSavedBesideIt)
{
    ScriptedInstance a;
    a->Automate("2", 0.6);
    const auto saved = a->SaveChunks(); // "ZemA" and the base's chunk, both with 0.6
    ScriptedInstance b;
    // Restoring the base's chunk on its own never reaches the plug-in.
    ChunkStore aaxOnly{{AAX_FourCC('e', 'l', 'c', 'k'), saved.at(AAX_FourCC('e', 'l', 'c', 'k'))}};
    ASSERT_EQ(b->RestoreChunks(aaxOnly), AAX_SUCCESS);
    EXPECT_TRUE(b.calls.toController.empty());
    EXPECT_DOUBLE_EQ(b->Parameters()->GetParameterByID("2")->GetNormalizedValue(), 0.6);
    // After "ZemA" the AAX parameters show what the plug-in holds.
    ScriptedInstance c;
    c->Automate("1", 0.1);
    // Only "ZemA" is restored, so the 0.1 set just before must give way to the value the plug-in
    // reports after taking its state.
    ASSERT_EQ(c->RestoreChunks({{kZemA, saved.at(kZemA)}}), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(c->Parameters()->GetParameterByID("1")->GetNormalizedValue(), c.script.restoredValue);
}

TEST(BridgeParameters, GetChunkNeverWritesMoreThanTheHostAllocated)
{
    ScriptedInstance i;
    uint32_t size = 0;
    i->Parameters()->GetChunkSize(kZemA, &size);
    // Sixty-four extra bytes behind the announced size and a fill of 0x5A make a write visible,
    // inside the chunk's data or past its end.
    std::vector<char> bytes(kAAX_ChunkHeaderSize + size + 64, '\x5A');
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    // On the way in, fSize tells GetChunk how much room the host has given it.
    chunk->fSize = static_cast<int32_t>(size);
    // With 40 component bytes the chunk needs 40 + 3 + 60 = 103 bytes, against the 68 the host
    // allocated. The call must fail as a whole, leaving fSize and the data as they were.
    i.script.component.resize(40, 1); // the state grew since the size was asked for
    EXPECT_NE(i->Parameters()->GetChunk(kZemA, chunk), AAX_SUCCESS);
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));
    for (size_t k = kAAX_ChunkHeaderSize; k < bytes.size(); ++k)
        ASSERT_EQ(bytes[k], '\x5A') << "byte " << k;
}

TEST(BridgeParameters, DamagedChunksAreRefusedAndChangeNothing)
{
    ScriptedInstance i;
    const auto good = i->SaveChunks().at(kZemA);
    struct Case {
        const char* what;
        int32_t size;
        uint32_t n;
    };
    // 40 is less than the 60 fixed bytes, and -5 would turn into a huge length if read as
    // unsigned. 68 is the right size for this chunk, so only the count of 200 gives the third case
    // away.
    const Case cases[] = {{"below the header", 40, 0}, {"negative size", -5, 0}, {"count beyond the data", 68, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes = good;
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
        chunk->fSize = c.size;
        // The count is the first field of the data, so it is overwritten in place.
        std::memcpy(chunk->fData, &c.n, sizeof c.n);
        EXPECT_NE(i->Parameters()->SetChunk(kZemA, chunk), AAX_SUCCESS);
        // The refusal has to come before the plug-in is given a state, or a half-read chunk could
        // replace a good one.
        EXPECT_EQ(i.calls.setStates, 0);
        EXPECT_FALSE(i.Parameters().IsRestoring());
    }
    // Another id goes to the base, which refuses garbage too; the flag is down afterwards.
    std::vector<char> garbage(kAAX_ChunkHeaderSize + 8, '\x7F');
    // The size agrees with the eight bytes behind the header, so the base can read them all
    // without leaving the buffer.
    reinterpret_cast<AAX_SPlugInChunk*>(garbage.data())->fSize = 8;
    EXPECT_NE(
        i->Parameters()->SetChunk(AAX_FourCC('e', 'l', 'c', 'k'), reinterpret_cast<AAX_SPlugInChunk*>(garbage.data())),
        AAX_SUCCESS);
    EXPECT_FALSE(i.Parameters().IsRestoring());
}

TEST(BridgeParameters, TheModuleIsLookedForOnlyWhereItIsInstalled)
{
    // A module in the working folder (as a bundle, beside it, or below "x64/") is never loaded.
    const std::string work = PrivateHome() + "/work";
    for (const std::string folder :
         {work + "/Zem V.vst3/Contents/x86_64-linux", work + "/x64/Zem V.vst3/Contents/x86_64-linux"}) {
        fs::create_directories(folder);
        fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / "Zem V.so", fs::path(folder) / "Zem V.so");
    }
    fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / "Zem V.so", fs::path(work) / "Zem V.so");
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is changed only while the instance is
    // built and put back before the checks.
    fs::current_path(work);
    LogCapture log("fakehost warning\n");
    const auto effect = Tessoly::AaxTestHost::DescribeWith(&GetEffectDescriptions).effects.at(0);
    Tessoly::AaxTestHost::Instance instance(effect);
    fs::current_path(before);
    auto& bridge = *dynamic_cast<Plugbridge_Parameters*>(instance.Parameters());
    EXPECT_EQ(bridge.GetFakeHost(), nullptr);
    int32_t count = 0;
    instance.Parameters()->GetNumberOfParameters(&count);
    EXPECT_EQ(count, 1) << "the bypass only";
    EXPECT_TRUE(log.Contains("VST file not found on " + PrivateHome() + "/.vst3/Zem V.vst3"));
    EXPECT_TRUE(log.Contains("WARNING !!! Plugins not enabled, coming from "));
    // Seven is a marker: the call succeeds but must leave the variable alone, which a written zero
    // would reveal.
    uint32_t size = 7;
    EXPECT_EQ(instance.Parameters()->GetChunkSize(kZemA, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 7u) << "nothing to report without a plug-in";
}

TEST(BridgeParameters, LogEngineOutlivesEveryInstanceButTheLast)
{
    LogCapture log("parameters debug\n");
    auto first = std::make_unique<ScriptedInstance>();
    ScriptedInstance second;
    // The instance built first goes first. The engine must not end with it, and the update made
    // through the second one must still be logged.
    first.reset();
    ASSERT_TRUE(CLog::HasInstance());
    second->Automate("2", 0.01);
    EXPECT_TRUE(log.Contains("Update parameter Volume"));
}

} // namespace
