// Fuzzed MIDI configuration files imported through the toolbar of the real editor: a file is
// either refused whole (the user told, every configuration and the current name as before) or
// taken whole with only assignable parameters in it; nothing crashes. Iterations from
// ZEM_FUZZ_ITERATIONS (a few hundred in CI), the seed from ZEM_FUZZ_SEED.
#include "MidiLearnEditor.h"

#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "jucetessolylib/tests/harness/ModalFakes.h"

#include <gtest/gtest.h>

#include <iostream>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

using namespace MidiLearnTest;
using Tessoly::JucedWrapperLib::TessolyToolbarMidiConfig;
using Tessoly::JuceTessolyLib::Testing::ScriptedFileChooser;

namespace {

// Used when ZEM_FUZZ_ITERATIONS is unset or empty.
constexpr int kDefaultIterations = 300;
constexpr int kSettleMs = 2;

// An unset and an empty variable both give the fallback. Text that does not start with a number
// gives 0 through atoi, and 0 iterations fail the test's last check, which needs at least one
// refusal.
int EnvNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string,
// which the test asserts against for its first seed.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that trouble number readers and the table's bounds.
const char* const kNastyValues[] = {"-1",   "130", "129",  "16",    "2147483648", "-2147483649",
                                    "1e40", "nan", "inf",  "",      "abc",        "0x10",
                                    " 7",   "0.5", "-0.5", "99999", "2147483647", "1.000001"};
const char* const kNastyPieces[] = {"<",
                                    ">",
                                    "/>",
                                    "\"",
                                    "=",
                                    "<midiconfig name=\"Z\">",
                                    "</midiconfig>",
                                    "<assignment controller=\"1\" channel=\"0\" paramid=\"24\"/>",
                                    "<defaultmidiconfig name=\"Z\"/>",
                                    "&amp;",
                                    "&#0;",
                                    "<!--",
                                    "]]>",
                                    "\xff\xfe"};

// Applies one to four random edits to its own copy of the text. All choices come from the caller's
// generator, so a run repeats with the same seed and the same standard library.
std::string Mutate(std::string text, std::mt19937& random)
{
    // An index from 0 to n - 1. Without the check for zero, n - 1 would wrap to the largest
    // size_t.
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = pick(text.size());
        switch (pick(6)) {
        case 0: // one byte
            text[at] = static_cast<char>(pick(256));
            break;
        case 1: // a cut
            // Takes 0 to 63 bytes; erase stops at the end of the text by itself.
            text.erase(at, pick(64));
            break;
        case 2: // a repeat
            text.insert(at, text.substr(at, pick(128)));
            break;
        case 3: { // a quoted value replaced
            // The first quote found may close a value instead of opening one. With the position on
            // the 7 of controller="7" channel="3", the text between the two values, channel= with
            // its leading space, is what gets replaced.
            const size_t quote = text.find('"', at);
            // A missing first quote is passed on as npos, since npos + 1 wraps to 0 and would
            // search from the start.
            const size_t end = quote == std::string::npos ? quote : text.find('"', quote + 1);
            if (end != std::string::npos)
                text.replace(quote + 1, end - quote - 1, kNastyValues[pick(std::size(kNastyValues))]);
            break;
        }
        case 4: text.insert(at, kNastyPieces[pick(std::size(kNastyPieces))]); break;
        default: // truncated
            // The position is below the size, so at least one byte goes. Position 0 empties the
            // text, which also ends the loop.
            text.resize(at);
        }
    }
    return text;
}

// A copy of the controller's MIDI configurations, where configs[i] belongs to names[i]. Equality
// therefore also depends on the order of the names.
struct State {
    std::vector<std::string> names;
    std::vector<MidiAssignmentConfig> configs;
    std::string current;
    bool operator==(const State& o) const { return names == o.names && configs == o.configs && current == o.current; }
};

class ConfigFuzzTest : public EditorFixture {
protected:
    State Take()
    {
        State s;
        s.names = mController->GetMIDIConfigNames();
        for (const std::string& name : s.names)
            s.configs.push_back(mController->GetMIDIConfig(name));
        s.current = mController->GetCurrentMIDIConfigName();
        return s;
    }
    // Every assigned entry names a host-visible parameter.
    bool OnlyAssignableParameters()
    {
        const auto* descriptors = Tessoly::WrapperLib::ParameterDescriptors::GetInstance();
        for (const std::string& name : mController->GetMIDIConfigNames()) {
            const MidiAssignmentConfig& config = mController->GetMIDIConfig(name);
            for (int32_t i = 0; i < Tessoly::WrapperLib::kNbAssignableControllers; ++i) {
                const auto& entry = config.GetEntryAt(i);
                // The sign is tested before the casts, which would turn -1 into 4294967295.
                // Entries that are not assigned pass whatever id they hold.
                if (entry.mAssigned &&
                    (entry.mParamId < 0 || Ids::IsInternalParam(static_cast<uint32_t>(entry.mParamId)) ||
                     descriptors->FindDescriptor(static_cast<uint32_t>(entry.mParamId)) == nullptr))
                    return false;
            }
        }
        return true;
    }
    // Back to `state`, so the set stays small over many iterations.
    void Restore(const State& state)
    {
        for (const std::string& name : mController->GetMIDIConfigNames())
            mController->RemoveMIDIConfig(name);
        for (size_t i = 0; i < state.names.size(); ++i)
            mController->SetMIDIConfig(state.names[i], state.configs[i]);
        // Set last, when the configuration it names is back in the set.
        mController->SetCurrentMIDIConfigName(state.current);
    }
};

TEST_F(ConfigFuzzTest, AFuzzedFileIsRefusedWholeOrTakenWhole)
{
    auto* toolbar = dynamic_cast<TessolyToolbarMidiConfig*>(&Widget("MidiToolbar"));
    ASSERT_NE(toolbar, nullptr);
    const int iterations = EnvNumber("ZEM_FUZZ_ITERATIONS", kDefaultIterations);
    std::mt19937 random(static_cast<std::mt19937::result_type>(EnvNumber("ZEM_FUZZ_SEED", 22)));
    // The bundle's own file, and a small one that also carries a range, a relative flag,
    // controller 128 and an entry without min and max.
    const std::vector<std::string> seeds = {
        ReadText(std::string(ZEM_BUNDLE_DIR) + "/plugin.prefmidi.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><defaultmidiconfig name=\"S\"/><midiconfig name=\"S\">"
        "<assignment controller=\"7\" channel=\"3\" paramid=\"24\" min=\"0.25\" max=\"0.75\" isrelative=\"1\"/>"
        "<assignment controller=\"128\" channel=\"0\" paramid=\"68\"/></midiconfig></rootnode>"};
    // Mutate leaves an empty text as it is, so every second iteration would import the same empty
    // file.
    ASSERT_FALSE(seeds[0].empty());
    const std::string path = (Bundle().Scratch("fuzz") / "fuzzed.xml").string();
    ScriptedFileChooser chooser;
    int refused = 0;
    const State before = Take();
    for (int i = 0; i < iterations; ++i) {
        // Even iterations mutate the first seed, odd ones the second. The generator runs on
        // between iterations, so reaching a failing one again means running from the start.
        const std::string text = Mutate(seeds[static_cast<size_t>(i) % seeds.size()], random);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Import reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        chooser.Choose({juce::File(path)});
        toolbar->Import();
        // An alert in front after the import is what counts as a refusal.
        auto* alert =
            dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
        if (alert != nullptr) {
            ++refused;
            // An alert left open would still be found in the next iteration and count as another
            // refusal.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            ASSERT_TRUE(Take() == before) << "iteration " << i << ":\n" << text;
        } else {
            ASSERT_TRUE(OnlyAssignableParameters()) << "iteration " << i << ":\n" << text;
            // Later refusals are compared with the same starting state, so what this file added
            // has to go first.
            Restore(before);
        }
        // The alerts' windows come and go: their X events are read, or the queue grows.
        Tessoly::JuceTessolyLib::Testing::PumpMessages(kSettleMs);
    }
    Pump();
    // The mutations reach both outcomes.
    EXPECT_GT(refused, 0);
    RecordProperty("refused", refused);
    RecordProperty("iterations", iterations);
    std::cout << "fuzzed files: " << iterations << ", refused: " << refused << std::endl;
}

} // namespace
