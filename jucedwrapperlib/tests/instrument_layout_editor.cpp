// The instrument's real layout "Zem V_gui.xml" built in process over a real edit controller, as
// the editor view builds it (strict parameter names): the layout's own rules, the images it
// names, a table of the widgets every parameter is bound to, each control played through its
// window's peer moving exactly its parameter, host changes moving exactly their widgets, the
// parameter-bound page groups following their selector both ways, and the one table of sizes and
// colours that the layout and its drawn art share.
#include "InstrumentLayoutEditor.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/AboutPanel.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"

#include "basictools/tests/support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

using InstrumentLayout::Editor;
using Tessoly::JuceTessolyLib::Button;
using Tessoly::JuceTessolyLib::Combobox;
using Tessoly::JuceTessolyLib::Slider;
using Tessoly::JuceTessolyLib::TabbedGroup;
using Tessoly::JuceTessolyLib::TabbedGroupControlled;
using Tessoly::JuceTessolyLib::DeclarativeUI::IViewControlled;
using Tessoly::JuceTessolyLib::Testing::InputDriver;
using Tessoly::JuceTessolyLib::Testing::ScriptedPopupMenu;
using Tessoly::JuceTessolyLib::Testing::TestWindow;
using SmartComponent = Editor::SmartComponent;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;

// The size the editor may take so that it fits a 1366x768 screen with a host's frame around it.
constexpr int kMaxEditorWidth = 1300;
constexpr int kMaxEditorHeight = 680;
// Parameters whose name contains this text are left out of HostParameters(), so they need no row
// in the table of bindings.
constexpr const char* kHelperPrefix = "MIDI CC helper";

// What each parameter is bound to: widget titles, or the titles of parameter-bound page groups.
struct Binding {
    // Compared as a set with the names of the bound components, so order does not matter and a
    // missing title fails as much as an additional one.
    std::vector<std::string> widgets;
    // Groups are looked up with Group() and not found by walking the component tree, which is why
    // they are kept apart from the widgets.
    std::vector<std::string> groups;
};

// The key is the parameter's host-visible name. Irregular names are written out, regular families
// are added by loops, and the whole comes to 121 parameters. A new parameter of the instrument
// needs a row here, or the comparison with the controller's list fails.
std::map<std::string, Binding> ExpectedBindings()
{
    std::map<std::string, Binding> table = {
        {"MidiMode", {{"MidiModeCombo"}, {}}},
        {"MidiCh", {{"MidiChannelCombo"}, {}}},
        {"UpperCh", {{"MidiUpperChannelCombo"}, {}}},
        {"LowerCh", {{"MidiLowerChannelCombo"}, {}}},
        {"BassCh", {{"MidiBassChannelCombo"}, {}}},
        {"UpperSplit", {{"MidiUpperSplitCombo"}, {}}},
        {"LowerSplit", {{"MidiLowerSplitCombo"}, {}}},
        {"UpperTranspose", {{"MidiUpperTransposeCombo"}, {}}},
        {"LowerTranspose", {{"MidiLowerTransposeCombo"}, {}}},
        {"BassTranspose", {{"MidiBassTransposeCombo"}, {}}},
        {"Bass", {{"BassSwitch"}, {}}},
        {"BassFt", {{"BassFootageSwitch"}, {}}},
        {"BassDecay", {{"BassDecayKnob"}, {}}},
        {"Reverb", {{"ReverbSwitch"}, {}}},
        {"VerbMix", {{"ReverbMixKnob"}, {}}},
        {"VerbModel", {{"ReverbModelCombo"}, {}}},
        {"Vibrato", {{"VibratoSwitch"}, {}}},
        {"VibRate", {{"VibratoRateKnob"}, {}}},
        {"VibDepth", {{"VibratoDepthKnob"}, {}}},
        {"Tremolo", {{"TremoloSwitch"}, {}}},
        {"TremRate", {{"TremoloRateKnob"}, {}}},
        {"TremDepth", {{"TremoloDepthKnob"}, {}}},
        {"PercLong", {{"PercLongSwitch"}, {}}},
        {"ExtMode", {{"ExtModeSwitch"}, {}}},
        {"VoiceModel", {{"VoiceModelCombo"}, {}}},
        {"NoiseFloor", {{"NoiseFloorKnob"}, {}}},
        {"ContactAge", {{"ContactAgeKnob"}, {}}},
        {"Swell", {{"SwellKnob"}, {}}},
        {"FxType", {{}, {"EffectPages"}}},
        {"Flanger", {{"FlangerSwitch"}, {}}},
        {"Phaser", {{"PhaserSwitch"}, {}}},
        {"Chorus", {{"ChorusSwitch"}, {}}},
        {"ChorusType", {{"ChorusTypeCombo"}, {}}},
        {"Delay", {{"DelaySwitch"}, {}}},
        {"Overdrive", {{"OverdriveSwitch"}, {}}},
        {"AmpType", {{}, {"SpeakerPages"}}},
        {"LesSpeed", {{}, {"RotorSpeed", "OrganRotorSpeed"}}},
        {"AmpCab", {{"AmpCabCombo"}, {}}},
        {"AmpMic", {{"AmpMicCombo"}, {}}},
        {"Panic", {{"PanicButton"}, {}}},
        {"AllNotesOff", {{"AllNotesOffButton"}, {}}},
        {"PrevPreset", {{"Toolbar_Preset_Previous"}, {}}},
        {"NextPreset", {{"Toolbar_Preset_Next"}, {}}},
    };
    // Each manual adds eight drawbars and three voices, 22 rows for the two: "UpperFt1" goes to
    // "UpperDrawbar1", and "LowerReed" to "LowerReedKnob".
    for (const char* manual : {"Upper", "Lower"}) {
        for (int j = 1; j <= 8; ++j)
            table[manual + std::string("Ft") + std::to_string(j)] = {
                {manual + std::string("Drawbar") + std::to_string(j)}, {}};
        for (const char* voice : {"Flute", "Reed", "Saw"})
            table[manual + std::string(voice)] = {{manual + std::string(voice) + "Knob"}, {}};
    }
    for (const char* voice : {"Flute", "Reed", "Saw"})
        table["Bass" + std::string(voice)] = {{"Bass" + std::string(voice) + "Knob"}, {}};
    // The parameter is counted by "PercFt" and its widget by "PercSwitch", with the same number:
    // "PercFt3" goes to "PercSwitch3".
    for (int j = 1; j <= 4; ++j)
        table["PercFt" + std::to_string(j)] = {{"PercSwitch" + std::to_string(j)}, {}};
    for (const char* pitch : {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "B"})
        table["Tuning" + std::string(pitch)] = {{"Tuning" + std::string(pitch) + "Knob"}, {}};
    // These titles carry a prefix for the page they lie on, such as "Fx" or "Rotary", which the
    // parameter's name lacks. It cannot be derived from the name, so both are written out.
    const std::pair<const char*, const char*> effectKnobs[] = {{"FlangRate", "FxFlangRateKnob"},
                                                               {"FlangDepth", "FxFlangDepthKnob"},
                                                               {"FlangRes", "FxFlangResKnob"},
                                                               {"FlangDelay", "FxFlangDelayKnob"},
                                                               {"PhaserRate", "FxPhaserRateKnob"},
                                                               {"PhaserDepth", "FxPhaserDepthKnob"},
                                                               {"PhaserFeedback", "FxPhaserFeedbackKnob"},
                                                               {"PhaserStereo", "FxPhaserStereoKnob"},
                                                               {"ChorusRate", "FxChorusRateKnob"},
                                                               {"ChorusAmount", "FxChorusAmountKnob"},
                                                               {"ChorusStereoRate", "FxChorusStereoRateKnob"},
                                                               {"ChorusStereoWidth", "FxChorusStereoWidthKnob"},
                                                               {"ChorusDelay", "FxChorusDelayKnob"},
                                                               {"ChorusMix", "FxChorusMixKnob"},
                                                               {"DelayTime", "FxDelayTimeKnob"},
                                                               {"DelayFeedback", "FxDelayFeedbackKnob"},
                                                               {"DelayTone", "FxDelayToneKnob"},
                                                               {"DelayDepth", "FxDelayDepthKnob"},
                                                               {"DelayRate", "FxDelayRateKnob"},
                                                               {"DelayMix", "FxDelayMixKnob"},
                                                               {"OverdriveDrive", "FxOverdriveDriveKnob"},
                                                               {"OverdriveTone", "FxOverdriveToneKnob"},
                                                               {"OverdriveGain", "FxOverdriveGainKnob"},
                                                               {"WahPedal", "FxWahPedalKnob"},
                                                               {"LesRate", "RotaryLesRateKnob"},
                                                               {"LesLowWidth", "RotaryLesLowWidthKnob"},
                                                               {"LesLowShape", "RotaryLesLowShapeKnob"},
                                                               {"LesHighWidth", "RotaryLesHighWidthKnob"},
                                                               {"LesHighShape", "RotaryLesHighShapeKnob"},
                                                               {"LesHighDepth", "RotaryLesHighDepthKnob"},
                                                               {"LesOutput", "RotaryLesOutputKnob"},
                                                               {"AmpDrive", "AmpDriveKnob"},
                                                               {"AmpVol", "AmpVolKnob"},
                                                               {"AmpReverb", "AmpReverbKnob"},
                                                               {"AmpLow", "AmpLowKnob"},
                                                               {"AmpMid", "AmpMidKnob"},
                                                               {"AmpHigh", "AmpHighKnob"}};
    for (const auto& [param, widget] : effectKnobs)
        table[param] = {{widget}, {}};
    return table;
}

// One table for the whole run, handed out by reference: find() and end() must refer to the same
// map, and the loops over it hold references into it while they run.
const std::map<std::string, Binding>& Bindings()
{
    static const std::map<std::string, Binding> table = ExpectedBindings();
    return table;
}

// Every component below `parent`, depth first.
void Collect(juce::Component& parent, std::vector<juce::Component*>& out)
{
    // A parent comes before its children and `parent` itself is not added; a caller that needs the
    // root too puts it into `out` first.
    for (juce::Component* child : parent.getChildren()) {
        out.push_back(child);
        Collect(*child, out);
    }
}

// A widget's shown value: where a slider stands, whether a button is on, a combo box's item.
double ShownValue(juce::Component* widget)
{
    // The casts also take a null pointer: a title that was not found falls through to -1 and then
    // fails as a widget that did not move.
    if (auto* slider = dynamic_cast<Slider*>(widget))
        return slider->GetDisplayPosition();
    if (auto* button = dynamic_cast<Button*>(widget))
        return button->GetToggleState() ? 1.0 : 0.0;
    if (auto* combobox = dynamic_cast<Combobox*>(widget))
        return combobox->GetCurrentIndex();
    // A widget of another kind has this same value before and after a change, so it can never
    // count as moved.
    return -1.0;
}

// Every test gets an editor of its own, initialised but not yet built. Building is left to the
// test, so that one can open its log first and the tests that only read the layout's text can do
// without it.
class InstrumentLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstrumentLayout::BundleBinary(); }
    void SetUp() override
    {
        mEditor = std::make_unique<Editor>();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests may use
        // mEditor without asking again.
        ASSERT_TRUE(mEditor->Initialised());
    }
    // A test's own window is a local of the test body and is gone by now, so the root component
    // outlives the window that showed it.
    void TearDown() override { mEditor.reset(); }

    void BuildOrFail() { ASSERT_TRUE(mEditor->Build()) << "the instrument's layout does not build"; }

    // The id of each non-helper host-visible parameter, by name.
    std::map<std::string, uint32_t> HostParameters()
    {
        // Keyed by name, so two parameters of one name would leave one entry, the later; the size
        // check against the table relies on the names being distinct.
        std::map<std::string, uint32_t> ids;
        auto& controller = mEditor->Controller();
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i) {
            Steinberg::Vst::ParameterInfo info{};
            controller.getParameterInfo(i, info);
            // The SDK's title is an array of 16-bit characters. The cast lets JUCE decode it as
            // UTF-16, and the result is UTF-8 like the names in the table.
            const std::string name =
                juce::String(
                    juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)))
                    .toStdString();
            // The prefix is looked for anywhere in the name, not just at its start.
            if (name.find(kHelperPrefix) == std::string::npos)
                ids[name] = info.id;
        }
        return ids;
    }

    // Parameter id -> the titles of the widgets of the built tree bound to it.
    std::map<uint32_t, std::set<std::string>> BoundWidgets()
    {
        // The root is not collected, only what lies below it. A widget with several parameters is
        // entered under each of them, and two widgets of one title bound to the same parameter
        // count as one.
        std::vector<juce::Component*> all;
        Collect(mEditor->Root(), all);
        std::map<uint32_t, std::set<std::string>> bound;
        for (juce::Component* c : all)
            if (auto* view = dynamic_cast<IViewControlled*>(c))
                for (int32_t i = 0; i < view->GetParamCount(); ++i)
                    bound[view->GetParamId(i)].insert(c->getName().toStdString());
        return bound;
    }

    // Makes `widget` showing: its main page and the effect or speaker page it lies on.
    void Reveal(juce::Component* widget)
    {
        // Goes from the widget up to the root and selects every page it meets on the way. A knob
        // on an effect page thus has both that page and the main page around it brought forward,
        // whatever the order, since a component shows only when all its parents do.
        for (juce::Component* c = widget; c != nullptr; c = c->getParentComponent()) {
            const std::string name = c->getName().toStdString();
            for (const auto& group : InstrumentLayout::Pages())
                for (size_t i = 0; i < group.pages.size(); ++i)
                    if (name == group.pages[i])
                        Select(group.group, static_cast<int>(i), static_cast<int>(group.pages.size()));
        }
        // Lets the page changes arrive before a caller asks isShowing() or works out where to
        // click.
        Editor::Dispatch();
    }

    // Main pages have no parameter and are switched directly. The other groups are switched
    // through their parameter, as a host would: page 3 of 7 pages, counted from 0, is 3 / 6 = 0.5.
    // `pages` must be at least 2, and any group other than the two named is taken for the speaker
    // pages.
    void Select(const std::string& group, int page, int pages)
    {
        if (group == "MainPages")
            mEditor->Group(group)->SetActivePage(page);
        else
            mEditor->SetFromHost(group == "EffectPages" ? Id("FxType") : Id("AmpType"),
                                 static_cast<double>(page) / (pages - 1));
    }

    uint32_t Id(const std::string& name)
    {
        // Filled from the editor of the first test that asks and kept for all later ones, so it
        // relies on the ids being the same in every editor. An unknown name throws out of at(),
        // which fails the test.
        static const std::map<std::string, uint32_t> ids = HostParameters();
        return ids.at(name);
    }

    // The parameters the host was told about (performEdit) since the handler was cleared.
    std::set<uint32_t> EditedIds() const
    {
        // The begin and end of a gesture are not counted, and the set folds the many values of one
        // drag into a single id.
        std::set<uint32_t> ids;
        for (const Edit& e : mEditor->Handler().Edits())
            if (e.kind == Edit::Kind::kPerform)
                ids.insert(e.id);
        return ids;
    }

    std::unique_ptr<Editor> mEditor;
};

TEST_F(InstrumentLayoutTest, BuildsInStrictModeWithNoErrorAndEveryImageFound)
{
    // The log is opened before the build, since the lines it counts are written while the layout
    // is being built.
    Tessoly::Testing::LogLines log("gui warning\ndescription warning\nview warning\ninit warning\n");
    BuildOrFail();
    EXPECT_EQ(log.Count("[XML] Parse file OK."), 1u);
    EXPECT_EQ(log.Count("image was not found"), 0u) << log.Text();
    // Any line with the word "error" fails, in lower case only, and is printed, so the cause need
    // not be searched for.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    EXPECT_LE(mEditor->Root().getWidth(), kMaxEditorWidth);
    EXPECT_LE(mEditor->Root().getHeight(), kMaxEditorHeight);
    // The cast catches both a missing panel and one that the builder made as another type.
    EXPECT_NE(dynamic_cast<Tessoly::JuceTessolyLib::AboutPanel*>(mEditor->Find("AboutPanel")), nullptr);
    for (const char* place : {"PresetToolbarPlace", "MidiToolbar"})
        EXPECT_NE(mEditor->Find(place), nullptr) << place;
}

// The layout file's own rules, read from the text: what the builder accepts is not all it must hold.
TEST_F(InstrumentLayoutTest, LayoutFollowsTheInstrumentsRules)
{
    // The file is parsed on its own and the editor is not built, so a broken rule is reported even
    // for a layout the builder would accept.
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(InstrumentLayout::LayoutPath()));
    ASSERT_NE(root, nullptr);
    const juce::XmlElement* preset = root->getChildByName("default_preset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getStringAttribute("bank"), "Init");
    EXPECT_EQ(preset->getStringAttribute("preset"), "Init");

    // Names of one kind must not contain each other nor a layout variable.
    std::vector<std::string> doubles;
    std::vector<std::string> strings;
    int skins = 0;
    for (const juce::XmlElement* c : root->getChildByName("constants")->getChildIterator()) {
        const std::string name = c->getStringAttribute("name").toStdString();
        // Counted rather than looked up, so that a second definition is noticed as well as a
        // missing one.
        skins += name == Tessoly::Layout::kMacroSkin ? 1 : 0;
        (c->hasTagName("double") ? doubles : strings).push_back(name);
    }
    EXPECT_EQ(skins, 1);
    // The variables join the list of the numeric constants, so each is checked against every such
    // constant in both directions.
    for (const Tessoly::Layout::LayoutWord variable : Tessoly::Layout::kLayoutVariables)
        doubles.push_back(*variable);
    // Both orders of a pair are tried. With "PAD" and "PAD_X", a replacement of "PAD" would also
    // hit inside the longer name, so the pair fails; a name defined twice fails too, because it
    // contains its equal.
    for (const auto* names : {&doubles, &strings})
        for (size_t i = 0; i < names->size(); ++i)
            for (size_t j = 0; j < names->size(); ++j)
                if (i != j)
                    EXPECT_EQ((*names)[i].find((*names)[j]), std::string::npos) << (*names)[i] << " / " << (*names)[j];

    // The lambda calls itself for the children and therefore needs a std::function, captured by
    // reference; `auto` would not let it name itself.
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& e) {
        EXPECT_FALSE(e.hasTagName("color_selector")) << "the colour selector is a design aid";
        for (const juce::XmlElement* child : e.getChildIterator())
            walk(*child);
    };
    walk(*root);
}

TEST_F(InstrumentLayoutTest, EveryImageTheLayoutNamesExists)
{
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(InstrumentLayout::LayoutPath()));
    ASSERT_NE(root, nullptr);
    // The text macros are expanded here by plain replacement, because the attributes are read from
    // the raw file, where a path may still hold a macro's name.
    std::map<juce::String, juce::String> macros;
    for (const juce::XmlElement* c : root->getChildByName("constants")->getChildIterator())
        if (c->hasTagName("string") && c->hasAttribute("value"))
            macros[c->getStringAttribute("name")] = c->getStringAttribute("value");
    // The images are looked for in the folder "resources" beside the bundle's binary, so the test
    // checks what was put into the bundle and not the sources.
    const juce::File resources = juce::File(InstrumentLayout::BundleBinary()).getSiblingFile("resources");
    int named = 0;
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& e) {
        for (int i = 0; i < e.getNumAttributes(); ++i) {
            const juce::String attribute = e.getAttributeName(i);
            juce::String value = e.getAttributeValue(i);
            // Every macro is tried on the result of the one before. No macro name may contain
            // another, as the test of the layout's rules demands, so a short name cannot break up
            // a longer one.
            for (const auto& [name, text] : macros)
                value = value.replace(name, text);
            juce::StringArray files;
            // "img-path" names a stem that stands for four files, one per suffix. It has to be
            // asked for first: it also begins with "img-" and would otherwise be looked up as one
            // file without a suffix.
            if (attribute == "img-path")
                for (const std::string& suffix :
                     {Tessoly::Layout::kImageSuffixOn, Tessoly::Layout::kImageSuffixOff,
                      Tessoly::Layout::kImageSuffixHoverOn, Tessoly::Layout::kImageSuffixHoverOff})
                    files.add(value + suffix);
            else if (attribute == "image" || attribute == "bg-image" || attribute.startsWith("img-"))
                files.add(value);
            for (const juce::String& file : files) {
                // Counts mentions and not different files: an "img-path" adds 4, and an image used
                // by ten components adds 10.
                ++named;
                EXPECT_TRUE(resources.getChildFile(file).existsAsFile())
                    << file << " of " << e.getStringAttribute("title");
            }
        }
        for (const juce::XmlElement* child : e.getChildIterator())
            walk(*child);
    };
    walk(*root);
    // Guards the test itself: if the attribute names changed and the walk found no image, the
    // checks above would pass without having looked at anything.
    EXPECT_GT(named, 100);
}

// The layout's constants: its palette ("PALETTE_" text macros) and its other text macros.
struct LayoutConstants {
    // The key keeps its "PALETTE_" prefix, because that is the word an attribute holds when it
    // uses the colour.
    std::map<juce::String, juce::String> palette;
    std::map<juce::String, juce::String> macros;
};

LayoutConstants ReadConstants(const juce::XmlElement& root)
{
    // Numeric constants are left out. A text macro without a value is kept with an empty text, and
    // of two with the same name the later one wins.
    LayoutConstants constants;
    for (const juce::XmlElement* c : root.getChildByName("constants")->getChildIterator()) {
        const juce::String name = c->getStringAttribute("name");
        // The conditional picks one of the two maps by reference, so the assignment goes into
        // `constants` and not into a copy.
        if (c->hasTagName("string"))
            (name.startsWith("PALETTE_") ? constants.palette : constants.macros)[name] = c->getStringAttribute("value");
    }
    return constants;
}

void Walk(const juce::XmlElement& e, const std::function<void(const juce::XmlElement&)>& visit)
{
    // The element itself is visited before its children, so a caller that passes the "components"
    // node also sees that node's own attributes.
    visit(e);
    for (const juce::XmlElement* child : e.getChildIterator())
        Walk(*child, visit);
}

// The art is drawn at the layout's sizes: a panel drawn at another size than its component would
// be stretched, its bevel blurred.
TEST_F(InstrumentLayoutTest, EveryComponentIsTheSizeOfItsDrawnBackground)
{
    BuildOrFail();
    // The root has a background of its own but Collect leaves it out, so it is put in first.
    std::vector<juce::Component*> all{&mEditor->Root()};
    Collect(mEditor->Root(), all);
    int backgrounds = 0;
    for (juce::Component* c : all) {
        // Components of other classes and those without a valid background image have nothing to
        // compare and are passed over.
        auto* component = dynamic_cast<SmartComponent*>(c);
        if (component == nullptr || !component->GetBackgroundImage().isValid())
            continue;
        ++backgrounds;
        EXPECT_EQ(component->getWidth(), component->GetBackgroundImage().getWidth()) << c->getName();
        EXPECT_EQ(component->getHeight(), component->GetBackgroundImage().getHeight()) << c->getName();
    }
    EXPECT_GE(backgrounds, 16) << "the editor's background and its fifteen panels";

    // Knobs and drawbars show one frame of their film strip: drawn at the component's size.
    int strips = 0;
    for (juce::Component* c : all) {
        auto* slider = dynamic_cast<Slider*>(c);
        // A slider with no frames is not drawn from a strip, so its size is free.
        if (slider == nullptr || slider->GetFrameCount() <= 0)
            continue;
        ++strips;
        EXPECT_EQ(c->getHeight(), slider->GetFrameHeight()) << c->getName();
        // For the other styles the height alone is checked, as a drawbar's frame need not be
        // square.
        if (slider->GetStyle() == Slider::kRotaryKnob)
            EXPECT_EQ(c->getWidth(), slider->GetFrameHeight()) << c->getName() << ": a knob's frames are square";
    }
    // Exact on purpose: the table of bindings has 16 drawbars and 67 titles that end in "Knob", 83
    // together. A slider that lost its strip would be skipped above without a word and is noticed
    // only here.
    EXPECT_EQ(strips, 83);
}

// Each colour is named once, in the palette; the components, the look-and-feel and the drawn art
// all take the palette's colours.
TEST_F(InstrumentLayoutTest, ColoursComeFromThePaletteOnly)
{
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(InstrumentLayout::LayoutPath()));
    ASSERT_NE(root, nullptr);
    const LayoutConstants constants = ReadConstants(*root);
    std::set<juce::String> values;
    for (const auto& [name, value] : constants.palette) {
        // Eight lower-case hex digits and nothing else. One fixed spelling is needed for the next
        // check, which compares texts: "FFFFFFFF" and "ffffffff" would pass there as two colours.
        EXPECT_TRUE(value.length() == 8 && value.containsOnly("0123456789abcdef")) << name << " " << value;
        EXPECT_TRUE(values.insert(value).second) << name << ": a second name for " << value;
    }
    // Stops here if the entry is missing, because at() further down would throw.
    ASSERT_TRUE(constants.palette.count("PALETTE_AMBER") != 0);

    std::set<juce::String> used;
    int colours = 0;
    Walk(*root->getChildByName("components"), [&](const juce::XmlElement& e) {
        for (int i = 0; i < e.getNumAttributes(); ++i) {
            if (!e.getAttributeName(i).endsWith("-color"))
                continue;
            ++colours;
            // What is noted is the attribute's text as written, that is, a palette name. A colour
            // written out in hex is not a key of the palette and fails the next check, even if the
            // palette holds that value.
            used.insert(e.getAttributeValue(i));
            EXPECT_EQ(constants.palette.count(e.getAttributeValue(i)), 1u)
                << e.getStringAttribute("title") << " " << e.getAttributeName(i) << "=" << e.getAttributeValue(i);
        }
    });
    EXPECT_GT(colours, 150);
    // The look-and-feel names its colours in child elements with a "value", not in attributes that
    // end in "-color", so it needs a loop of its own.
    for (const juce::XmlElement* c : root->getChildByName("lookandfeel")->getChildWithTagNameIterator("colour")) {
        used.insert(c->getStringAttribute("value"));
        EXPECT_EQ(constants.palette.count(c->getStringAttribute("value")), 1u)
            << c->getStringAttribute("name") << " " << c->getStringAttribute("value");
    }
    // The opposite direction: the loops above ask that every colour used is in the palette, this
    // one that every entry of the palette is used.
    for (const auto& [name, value] : constants.palette)
        EXPECT_EQ(used.count(name), 1u) << name << " is named by no component and not by the look-and-feel";

    // The drawn art's amber is the layout's: the arc of a knob turned fully up shows it
    // wherever the stroke covers a whole pixel.
    const juce::File art = juce::File(InstrumentLayout::BundleBinary()).getSiblingFile("resources");
    const juce::Image knob = juce::ImageFileFormat::loadFrom(art.getChildFile("bitmap/zemv/knob_65.png"));
    ASSERT_TRUE(knob.isValid());
    // Read as 64 bits and then narrowed: an opaque colour begins with ff and does not fit a signed
    // 32-bit number. "ff000000", for example, is 4278190080, above the limit of 2147483647.
    const juce::uint32 amber = static_cast<juce::uint32>(constants.palette.at("PALETTE_AMBER").getHexValue64());
    // The frames are square and stacked from top to bottom, so the width is also the height of one
    // frame. The last frame is the knob turned fully up: in a strip 40 wide and 400 high it would
    // take the rows 360 to 399.
    const int side = knob.getWidth();
    int amberPixels = 0;
    for (int y = knob.getHeight() - side; y < knob.getHeight(); ++y)
        for (int x = 0; x < side; ++x)
            amberPixels += knob.getPixelAt(x, y).getARGB() == amber ? 1 : 0;
    // Only pixels of exactly this colour count. The smoothed edges of the arc are mixed with what
    // lies under them and do not match, so the limit is far below the area of the arc.
    EXPECT_GE(amberPixels, 20);
}

// A display mapping that more than one knob shows is written once, as a "MAP_" text macro that
// those knobs name; a mapping of one knob alone may stand on the knob.
TEST_F(InstrumentLayoutTest, EachKindOfDisplayMappingIsWrittenOnce)
{
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(InstrumentLayout::LayoutPath()));
    ASSERT_NE(root, nullptr);
    const LayoutConstants constants = ReadConstants(*root);
    // The mapping as curve, lowest, highest and decimals, in blank-separated words.
    struct Use {
        // Only for the message, so that a failure names the knob to change.
        juce::String knob;
        bool named;
    };
    std::map<juce::String, std::vector<Use>> uses;
    Walk(*root->getChildByName("components"), [&](const juce::XmlElement& e) {
        if (!e.hasTagName("knob") && !e.hasTagName("fader"))
            return;
        const juce::String mapping = e.getStringAttribute("mapping");
        // Both conditions are needed: a "MAP_" word that no macro defines is treated as a mapping
        // written out, and at() in the next statement may then rely on the name being there.
        const bool named = mapping.startsWith("MAP_") && constants.macros.count(mapping) != 0;
        // A macro's text and a knob's four attributes are brought to the same form. If a macro
        // held "lin 0 100 0" and a knob wrote out lin, 0, 100 and 0, both would give that one text
        // and be counted as the same kind.
        const juce::String whole = named ? constants.macros.at(mapping)
                                         : mapping + " " + e.getStringAttribute("mapping-min") + " " +
                                               e.getStringAttribute("mapping-max") + " " +
                                               e.getStringAttribute("mapping-precision");
        // Splitting into words and joining them with single blanks turns tabs and line breaks into
        // blanks, so a macro broken over lines has the same key as one on a single line.
        uses[juce::StringArray::fromTokens(whole, false).joinIntoString(" ")].push_back(
            {e.getStringAttribute("title"), named});
    });
    int kinds = 0;
    for (const auto& [mapping, knobs] : uses) {
        if (knobs.size() < 2)
            continue;
        ++kinds;
        // If even one of several knobs writes the shared mapping out, that knob fails; those that
        // name the macro pass.
        for (const Use& use : knobs)
            EXPECT_TRUE(use.named) << use.knob << " writes out \"" << mapping << "\", which " << knobs.size()
                                   << " knobs show";
    }
    // Shows that grouping worked: were every text different by mistake, no group would have two
    // knobs and nothing would have been checked.
    EXPECT_GE(kinds, 3);
}

TEST_F(InstrumentLayoutTest, EveryParameterIsBoundToExactlyTheWidgetsOfTheTable)
{
    BuildOrFail();
    const std::map<uint32_t, std::set<std::string>> bound = BoundWidgets();
    const std::map<std::string, uint32_t> parameters = HostParameters();
    ASSERT_GT(parameters.size(), 100u);
    for (const auto& [name, id] : parameters) {
        const auto expected = Bindings().find(name);
        // Fatal, because the next statement dereferences `expected`.
        ASSERT_NE(expected, Bindings().end()) << "no widget in the table for " << name;
        const std::set<std::string> widgets(expected->second.widgets.begin(), expected->second.widgets.end());
        const auto found = bound.find(id);
        // A parameter that no component is bound to counts as having an empty set. That is the
        // right answer for "FxType", which the table gives a group and no widget.
        EXPECT_EQ(found != bound.end() ? found->second : std::set<std::string>(), widgets) << name;
        for (const std::string& title : expected->second.groups) {
            // The cast fails for a group that is not bound to a parameter, and for a title that
            // does not exist.
            auto* group = dynamic_cast<TabbedGroupControlled*>(mEditor->Group(title));
            ASSERT_NE(group, nullptr) << title;
            EXPECT_EQ(group->GetParamId(0), id) << name;
        }
        EXPECT_FALSE(widgets.empty() && expected->second.groups.empty()) << name << " is bound to nothing";
    }
    // Nothing binds a parameter the content description does not declare for the host.
    for (const auto& [id, widgets] : bound)
        if (id < 0x80000000u)
            EXPECT_TRUE(std::any_of(parameters.begin(), parameters.end(), [id = id](const auto& p) {
                // The id is copied into the lambda under its own name because a structured binding
                // cannot be captured directly before C++20.
                return p.second == id;
            })) << *widgets.begin();
    // Every parameter was found in the table above. Equal sizes therefore mean that the table has
    // no row for a parameter that no longer exists.
    EXPECT_EQ(Bindings().size(), parameters.size());
}

// Each control played as a person would, on its own page: the host hears of exactly its parameter.
TEST_F(InstrumentLayoutTest, PlayingEachControlMovesExactlyItsParameter)
{
    BuildOrFail();
    // The root needs a window to be on screen: isShowing() below is false without one, and the
    // input goes through that window.
    TestWindow window(mEditor->Root());
    InputDriver input(window);
    ScriptedPopupMenu menus;
    // A parameter that has only groups, such as "FxType", runs through the inner loop zero times;
    // its selector is clicked in the test of the bound groups.
    for (const auto& [name, binding] : Bindings()) {
        for (const std::string& title : binding.widgets) {
            SmartComponent* widget = mEditor->Find(title);
            ASSERT_NE(widget, nullptr) << title;
            Reveal(widget);
            ASSERT_TRUE(widget->isShowing()) << title;
            // Cleared after Reveal, which may itself change the effect or speaker parameter. From
            // here on the handler holds what this one control caused.
            mEditor->Handler().Clear();
            // The pointer works in the root's coordinates, and the area is taken after Reveal,
            // when the widget lies on a visible page.
            const juce::Rectangle<int> area = mEditor->Root().getLocalArea(widget, widget->getLocalBounds());
            // Drawbars and knobs are the same class, so the height tells them apart: above 100
            // pixels it is a drawbar.
            if (auto* slider = dynamic_cast<Slider*>(widget); slider != nullptr && slider->getHeight() > 100) {
                // A drawbar: taken at its rail and pulled towards the player.
                input.Press({area.getCentreX(), area.getY() + 5});
                input.DragBy(0, 40, 4);
                input.Release();
            } else if (slider != nullptr) {
                input.Press(area.getCentre());
                // Upwards, against the drawbar's direction: a negative y is a move towards the top
                // of the screen.
                input.DragBy(0, -40, 4);
                input.Release();
            } else if (auto* combobox = dynamic_cast<Combobox*>(widget)) {
                const int items = static_cast<int>(combobox->GetItemTexts().size());
                // Chooses the item after the current one, so the value really changes, and counts
                // it from 1. With 5 items and index 2 that is (2 + 1) % 5 + 1 = 4; from the last,
                // index 4, it wraps round to 1. The answer is laid ready before the click that
                // opens the menu.
                menus.Choose((combobox->GetCurrentIndex() + 1) % items + 1);
                input.Click(area.getCentre());
            } else {
                input.Click(area.getCentre());
            }
            Editor::Dispatch();
            // The comparison of whole sets fails for a control that reports nothing, for one that
            // reports the wrong parameter, and for one that reports a second one besides its own.
            EXPECT_EQ(EditedIds(), std::set<uint32_t>{Id(name)}) << title << " of " << name;
        }
    }
}

// Each parameter changed by the host: its widgets show it, no other widget moves.
TEST_F(InstrumentLayoutTest, AHostChangeMovesExactlyItsWidgets)
{
    BuildOrFail();
    std::map<std::string, juce::Component*> widgets;
    for (const auto& [name, binding] : Bindings())
        for (const std::string& title : binding.widgets)
            widgets[title] = mEditor->Find(title);
    // Takes a picture of everything that can move: each widget of the table and the active page of
    // the four groups, all under their titles, so that two pictures can be compared entry by
    // entry.
    auto shown = [&] {
        std::map<std::string, double> values;
        for (const auto& [title, widget] : widgets)
            values[title] = ShownValue(widget);
        for (const char* group : {"EffectPages", "SpeakerPages", "RotorSpeed", "OrganRotorSpeed"})
            values[group] = mEditor->Group(group)->GetActivePage();
        return values;
    };
    // Whatever the build left pending must arrive before the first picture, or it would look like
    // the effect of the first parameter.
    Editor::Dispatch(100);
    for (const auto& [name, binding] : Bindings()) {
        const std::map<std::string, double> before = shown();
        const uint32_t id = Id(name);
        const double old = mEditor->Controller().getParamNormalized(id);
        // Goes to the far end of the range, so the value changes by at least half of it: 0.49
        // becomes 1, 0.5 becomes 0. The old value is not put back, since each round compares with
        // its own `before`.
        mEditor->SetFromHost(id, old < 0.5 ? 1.0 : 0.0);
        const std::map<std::string, double> after = shown();
        std::set<std::string> moved;
        for (const auto& [title, value] : after)
            if (value != before.at(title))
                moved.insert(title);
        std::set<std::string> expected(binding.widgets.begin(), binding.widgets.end());
        // For "LesSpeed" both rotor speed groups are expected, although neither is a widget in the
        // table.
        expected.insert(binding.groups.begin(), binding.groups.end());
        EXPECT_EQ(moved, expected) << name;
    }
}

// The parameter-bound page groups: the effect selector, the speaker selector and the rotor
// speed on the EFFECTS and the ORGAN page (buttons without pages). Each follows its parameter
// and writes it on a click, so the two rotor speed groups follow each other.
TEST_F(InstrumentLayoutTest, BoundGroupsFollowTheirSelectorBothWays)
{
    struct Case {
        const char* group;
        const char* param;
        // In page order, which the whole test rests on: button i, page i and the value i / (n - 1)
        // belong together.
        std::vector<std::string> buttons;
        std::vector<std::string> pages; // empty: the buttons alone show the choice
    };
    const Case cases[] = {
        {"EffectPages",
         "FxType",
         {"FxSelectOff", "FxSelectFlanger", "FxSelectPhaser", "FxSelectChorus", "FxSelectDelay", "FxSelectOverdrive",
          "FxSelectWah"},
         {"FxPageOff", "FxPageFlanger", "FxPagePhaser", "FxPageChorus", "FxPageDelay", "FxPageOverdrive", "FxPageWah"}},
        {"SpeakerPages",
         "AmpType",
         {"SpeakerSelectOff", "SpeakerSelectRotary", "SpeakerSelectAmp"},
         {"SpeakerPageOff", "SpeakerPageRotary", "SpeakerPageAmp"}},
        {"RotorSpeed", "LesSpeed", {"RotarySpeedStop", "RotarySpeedSlow", "RotarySpeedFast"}, {}},
        {"OrganRotorSpeed", "LesSpeed", {"OrganRotorSpeedStop", "OrganRotorSpeedSlow", "OrganRotorSpeedFast"}, {}},
    };
    BuildOrFail();
    TestWindow window(mEditor->Root());
    InputDriver input(window);
    for (const Case& c : cases) {
        TabbedGroup* group = mEditor->Group(c.group);
        const int n = static_cast<int>(c.buttons.size());
        // Fatal, because a group with fewer or more pages would make every value computed from n
        // below wrong.
        ASSERT_EQ(group->GetPageCount(), n) << c.group;
        const uint32_t id = Id(c.param);
        // True if exactly the chosen button is on, exactly its page is visible where the group has
        // pages, and the group names it as active. A button that is missing or of another class
        // makes it false.
        auto onlyChosen = [&](int chosen) {
            for (int i = 0; i < n; ++i) {
                const auto* button = dynamic_cast<Button*>(mEditor->Find(c.buttons[static_cast<size_t>(i)]));
                if (button == nullptr || button->GetToggleState() != (i == chosen))
                    return false;
                if (!c.pages.empty() && mEditor->Find(c.pages[static_cast<size_t>(i)])->isVisible() != (i == chosen))
                    return false;
            }
            return group->GetActivePage() == chosen;
        };
        // From the host (or an automation lane) to the pages.
        for (int i = n - 1; i >= 0; --i) {
            // Runs down from the last page to the first, for 3 buttons 1, 0.5 and 0. It ends on
            // page 0, so in the next loop, which starts at 1, every click asks for a change.
            mEditor->SetFromHost(id, static_cast<double>(i) / (n - 1));
            EXPECT_TRUE(onlyChosen(i)) << c.group << " " << i;
        }
        // From a click on the selector to the parameter.
        for (int i = 1; i < n; ++i) {
            SmartComponent* button = mEditor->Find(c.buttons[static_cast<size_t>(i)]);
            // The selector itself may lie on a hidden page, as the two rotor speed switches are on
            // different pages, and a click reaches only what is showing.
            Reveal(button);
            input.Click(mEditor->Root().getLocalArea(button, button->getLocalBounds()).getCentre());
            Editor::Dispatch();
            // The controller is asked, not the group, so a click that only turned the page without
            // writing the parameter fails here.
            EXPECT_NEAR(mEditor->Controller().getParamNormalized(id), static_cast<double>(i) / (n - 1), 1e-6)
                << c.buttons[static_cast<size_t>(i)];
            EXPECT_TRUE(onlyChosen(i)) << c.buttons[static_cast<size_t>(i)];
        }
    }
    // Either rotor speed switch moves the other's: {button prefix, the other group}.
    const std::pair<const char*, const char*> twins[] = {{"OrganRotorSpeed", "RotorSpeed"},
                                                         {"RotarySpeed", "OrganRotorSpeed"}};
    const char* speeds[] = {"Stop", "Slow", "Fast"};
    for (const auto& [buttons, other] : twins)
        for (int i = 0; i < 3; ++i) {
            // The loop over the cases left the rotor at "Fast", and each round here ends there
            // too, so the first click on "Stop" is a real change as well.
            SmartComponent* button = mEditor->Find(std::string(buttons) + speeds[i]);
            Reveal(button);
            input.Click(mEditor->Root().getLocalArea(button, button->getLocalBounds()).getCentre());
            Editor::Dispatch();
            // The group asked is the one that was not clicked. It can follow only by way of the
            // parameter the two share.
            EXPECT_EQ(mEditor->Group(other)->GetActivePage(), i) << buttons << speeds[i];
        }
}

TEST_F(InstrumentLayoutTest, TheAboutPanelOpensAndClosesFromItsButtons)
{
    BuildOrFail();
    TestWindow window(mEditor->Root());
    InputDriver input(window);
    SmartComponent* panel = mEditor->Find("AboutPanel");
    ASSERT_NE(panel, nullptr);
    // The panel starts hidden; without this check the first click could not be shown to have
    // opened it.
    EXPECT_FALSE(panel->isVisible());
    // The place is worked out anew at each click, after the one before has been dispatched, so the
    // close button is taken where it lies once the panel is open.
    auto click = [&](const char* title) {
        SmartComponent* button = mEditor->Find(title);
        input.Click(mEditor->Root().getLocalArea(button, button->getLocalBounds()).getCentre());
        Editor::Dispatch();
    };
    click("AboutButton");
    EXPECT_TRUE(panel->isVisible());
    click("AboutPanelCloseButton");
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

namespace {

// Every bound widget's value text (what its tooltip shows) is the host's value as a player
// reads it: a choice by its item's exact text, a continuous value rounded to the digits a player
// reads for its kind, followed by the unit the host shows (none for "no unit").
std::string HostText(Tessoly::WrapperLib::BaseController& controller, uint32_t id, double value)
{
    // Cleared first, so a controller that writes nothing gives an empty text and not what happened
    // to be in memory.
    Steinberg::Vst::String128 text{};
    controller.getParamStringByValue(id, value, text);
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)))
        .toStdString();
}

std::string HostUnit(Tessoly::WrapperLib::BaseController& controller, uint32_t id)
{
    Steinberg::Vst::ParameterInfo info{};
    controller.getParameterInfo(static_cast<Steinberg::int32>(id), info);
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.units)))
        .toStdString();
}

// The digits a player reads: whole drawbar steps, whole per cents, cents and milliseconds of the
// delay, tenths of a decibel and of the chorus's short delay; rates keep three significant digits.
int ReadDecimals(const std::string& param, const std::string& unit, double plain)
{
    // The order of the rules counts, the first that fits decides. The name is asked besides the
    // unit because the two delay times are read differently: "DelayTime" in whole numbers,
    // "ChorusDelay" with one decimal.
    if (param.find("Ft") != std::string::npos || unit == "%" || unit == "cents" || param == "DelayTime")
        return 0;
    if (unit == "dB" || param == "ChorusDelay")
        return 1;
    // The sign is dropped, so that -5 gets as many decimals as 5.
    const double a = std::abs(plain);
    // Three significant digits: 0.45 is shown as 0.450, 6.25 as 6.25, 45.3 as 45.3 and 150 as 150.
    // Zero has no leading digit to count from and is shown as 0.00.
    return a == 0.0 ? 2 : a < 1.0 ? 3 : a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
}

TEST_F(InstrumentLayoutTest, KnobsShowTheHostsValueOfTheirParameter)
{
    BuildOrFail();
    // The table of names turned round, from id to name, as the walk below starts from widgets and
    // knows only their ids.
    std::map<uint32_t, std::string> names;
    for (const auto& [name, id] : HostParameters())
        names[id] = name;
    std::vector<juce::Component*> all;
    Collect(mEditor->Root(), all);
    int knobs = 0;
    int choices = 0;
    auto& controller = mEditor->Controller();
    for (juce::Component* c : all) {
        auto* view = dynamic_cast<IViewControlled*>(c);
        // Passes over widgets with no parameter or several, and those whose parameter is not among
        // the names, such as the helper parameters.
        if (view == nullptr || view->GetParamCount() != 1 || names.count(view->GetParamId(0)) == 0)
            continue;
        const uint32_t id = view->GetParamId(0);
        // A parameter with a list of items is a choice, whatever widget shows it, so its text must
        // match the host's exactly.
        const bool discrete = view->GetParameterController(id)->HasItems();
        // A continuous parameter on something other than a slider, for example a plain switch, has
        // no reading to compare.
        if (!discrete && dynamic_cast<Slider*>(c) == nullptr)
            continue;
        (discrete ? choices : knobs) += 1;
        const std::string unit = HostUnit(controller, id);
        EXPECT_NE(unit, "noUnit") << names[id];
        // Both ends of the range and a value between them, where rounding comes into play.
        for (double value : {0.0, 0.3, 1.0}) {
            mEditor->SetFromHost(id, value);
            const std::string host = HostText(controller, id, value);
            std::string expected = host;
            if (!discrete) {
                // stod reads the number at the start of the host's text and throws if there is
                // none, so a continuous parameter must have a numeric text.
                const double plain = std::stod(host);
                char number[64];
                // The expected text is the host's number rounded anew: 101.3 with no decimals
                // becomes "101", and a unit of "ms" makes it "101 ms".
                std::snprintf(number, sizeof number, "%.*f", ReadDecimals(names[id], unit, plain), plain);
                expected = std::string(number) + (unit.empty() ? "" : " " + unit);
            }
            EXPECT_EQ(view->GetParamValueText(id), expected) << c->getName() << " at " << value << ", host " << host;
        }
    }
    // These two limits make sure that the conditions above did not skip nearly everything and
    // leave the loop with little to check.
    EXPECT_GT(knobs, 60);
    EXPECT_GT(choices, 20);

    // Hand-worked readings of the kinds above.
    const std::tuple<const char*, double, const char*> readings[] = {
        {"UpperDrawbar1", 0.5, "4"},        {"LowerDrawbar8", 0.3, "2"},
        {"UpperDrawbar3", 1.0, "8"},        {"UpperFluteKnob", 0.3, "30 %"},
        {"TuningCKnob", 0.3, "-20 cents"},  {"RotaryLesOutputKnob", 0.3, "-16.0 dB"},
        {"FxDelayTimeKnob", 0.3, "101 ms"}, {"FxChorusStereoRateKnob", 0.3, "0.450 Hz"},
    };
    // The loop above works its expectations out with ReadDecimals, so an error in that function
    // could go unnoticed there. These texts are fixed and do not depend on it.
    for (const auto& [title, value, text] : readings) {
        auto* view = dynamic_cast<IViewControlled*>(mEditor->Find(title));
        ASSERT_NE(view, nullptr) << title;
        // The parameter is taken from the widget and not from the table, so the title alone
        // decides which value is set and read.
        mEditor->SetFromHost(view->GetParamId(0), value);
        EXPECT_EQ(view->GetParamValueText(view->GetParamId(0)), text) << title;
    }
}

} // namespace
