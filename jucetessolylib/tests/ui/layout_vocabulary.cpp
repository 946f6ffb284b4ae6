// The layout description's vocabulary: every word exists once, with its exact text, and each
// family lists its words in declaration order.

#include <gtest/gtest.h>

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"

#include <iterator>
#include <set>
#include <vector>

using namespace Tessoly::Layout;

namespace {

// Checks the layout word tables against texts written out by hand, then the loader mode numbers,
// the dialog name characters and three look defaults. Texts dereferences a table of word pointers
// into plain strings, and Families pairs each result with its expected list. One test compares
// those pairs in order; another merges the expected lists and holds them against kAllLayoutWords,
// by text and by address. A new word therefore has to be entered here as well as in the library
// tables.
template <size_t N>
std::vector<std::string> Texts(const LayoutWord (&family)[N])
{
    std::vector<std::string> texts;
    for (LayoutWord word : family)
        texts.push_back(*word);
    return texts;
}

// The rows are brace-initialised by position. Swapping the two vectors would still compile, but
// EveryTextIsOneConstant would then collect its expected texts from the library itself.
struct Family {
    const char* name;
    std::vector<std::string> actual;
    std::vector<std::string> expected;
};

std::vector<Family> Families()
{
    // The expected texts are literals because a comparison with the named constants would pass
    // whatever they contain. A word may belong to several rows: button is listed under component
    // nodes, button, and matrix and log view, and each row repeats it.
    return {
        {"layout variables", Texts(kLayoutVariables), {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"}},
        {"macros", Texts(kLayoutMacros), {"__SKIN__", "__LINE__", "__TYPE__"}},
        {"type macro values", Texts(kLayoutMacroTypeValues), {"Src", "Gain"}},
        {"component nodes",
         Texts(kComponentNodeNames),
         {"smartcomponent", "label", "button", "dialog", "window", "toplevel", "aboutpanel", "sclist",
          "data_message_textbox", "file_navigator", "waveform_viewer", "zoomablecomponent", "toolbar_preset",
          "presetloader", "presetmultiloader", "presetlivemap"}},
        {"generic attributes",
         Texts(kGenericAttributes),
         {"title",
          "offset-x",
          "offset-y",
          "x",
          "y",
          "w",
          "h",
          "bg-image",
          "bg-image-hover",
          "bg-color",
          "fg-color",
          "hover-color",
          "disable",
          "disable-color",
          "url",
          "text",
          "text-x",
          "text-y",
          "text-w",
          "text-h",
          "text-color",
          "text-justify",
          "text-display",
          "fontsize",
          "font",
          "bold",
          "italic",
          "underline",
          "tooltip",
          "border",
          "uppercase",
          "check-bounds",
          "alpha-hit-test",
          "intercept-mouse",
          "hide",
          "dropshadow"}},
        {"smart component signals and slots",
         Texts(kSmartComponentSignalsAndSlots),
         {"ComponentChanged", "MouseDown", "ParameterValueChanged", "ReloadSkin", "UpdateOnColorChanged", "SetText",
          "SwitchParam", "Parameter_NotifyAll", "Parameter_NotifyIdx", "OpenComponent", "CloseComponent",
          "OpenOrClose"}},
        {"parameter attributes",
         Texts(kParameterAttributes),
         {"param", "internal", "param-tooltip", "multiple_params", "multi-param", "param-idx-min", "param-idx-max",
          "PARAM_IDX", "PARAM_MIN", "PARAM_MAX"}},
        {"look-and-feel nodes", Texts(kLookAndFeelNodes), {"user_togglebutton", "colour", "constants"}},
        {"look parameters",
         Texts(kLookAndFeelParameters),
         {"combo-roundedcorner", "combo-two-triangles", "combo-txt-padding"}},
        {"colour names",
         Texts(kColourNames),
         {"sc-default-text", "sc-hover", "window-bg", "window-title-text", "window-title-text-inactive",
          "window-title-bg", "combobox-text", "combobox-bg", "popupmenu-bg", "label-passive", "label-active-blue",
          "label-active-orange", "bg-darkblue", "tavel-darkgrey", "tavel-grey", "tavel-blue"}},
        {"button",
         Texts(kButtonWords),
         {"button", "img-path", "img-on", "img-off", "img-hover-on", "img-hover-off", "monostable", "istrigonmousedown",
          "ToggleStateChanged"}},
        {"button images", Texts(kButtonImageSuffixes), {"On.png", "Off.png", "HoverOn.png", "HoverOff.png"}},
        {"dialog", Texts(kDialogWords), {"dialog", "window-title", "padding-w", "comp-h"}},
        {"window", Texts(kWindowWords), {"window", "window-title"}},
        {"top-level", Texts(kTopLevelWords), {"toplevel", "aboutpanel"}},
        {"animation",
         Texts(kAnimationWords),
         {"animation", "component", "type", "time-ms", "nb-step", "img-path", "reverse", "alpha-fading", "alpha-begin",
          "alpha-end"}},
        {"animation types", Texts(kAnimationTypes), {"show", "hide", "on", "off"}},
        {"tabbed group", Texts(kTabbedGroupWords), {"SwitchVisible", "AllVisible", "HidePage_", "SetActivePage_"}},
        {"tooltips", Texts(kTooltipWords), {"text_tooltip", "param_tooltip"}},
        {"file navigator", Texts(kFileNavigatorWords), {"file_navigator", "wildcard", "mode"}},
        {"waveform view", Texts(kWaveformViewerWords), {"waveform_viewer"}},
        {"text entry", Texts(kTextEntryWords), {"ReturnKeyPressed", "EscapeKeyPressed", "data_message_textbox"}},
        {"zoomable view", Texts(kZoomableWords), {"zoomablecomponent", "attached_comp"}},
        {"component list", Texts(kSCListWords), {"sclist", "Item", "Clean", "SCList_LastActive", "SCList_CleanItem"}},
        {"preset toolbar",
         Texts(kToolbarPresetWords),
         {"toolbar_preset", "extension", "extension-import", "all-banks-types", "LoadPreset", "LoadPresetMulti",
          "ChangeCurrentPresetName", "ChangeCurrentPresetMultiName", "GetNext", "GetPrevious"}},
        {"single preset loader", Texts(kPresetLoaderWords), {"presetloader", "mode", "PresetLoader_OpenPopup"}},
        {"multi preset loader",
         Texts(kPresetMultiLoaderWords),
         {"presetmultiloader", "nb-child", "SingleActivationChanged", "FirstSingleActivatedNameChanged",
          "presetchanged"}},
        {"live map",
         Texts(kPresetLiveMapWords),
         {"plugin.preflivemap.xml", "presetchanged", "presetlivemap", "load-on-active", "nb-comp", "nb-items",
          "SCList_LastActive", "SCList_CleanItem", "PresetLoader_OpenPopup"}},
        {"preset name dialog", Texts(kPresetNameDialogWords), {"ChangeName_StateChanged"}},
        {"preset menus", Texts(kPresetMenuLabels), {"All Banks", "All Types"}},
        {"loader modes", Texts(kPresetLoaderModeNames), {"single", "multi-linked", "multi-embedded", "all"}},
        {"layout file",
         Texts(kLayoutFileWords),
         {"rootnode", "lookandfeel", "sharedcomponents", "constants", "components", "actions", "color_selector"}},
        {"constant types", Texts(kConstantTypes), {"double", "string"}},
        {"node copies",
         Texts(kCopyWords),
         {"array", "group", "replace", "item", "src", "dest", "src2", "dest2", "from", "to", "from2"}},
        {"connections", Texts(kConnectWords), {"connect", "src", "signal", "slot", "dest", "subname", "*"}},
        {"tab group node",
         Texts(kTabGroupNodeWords),
         {"tabbed_group", "default", "controller", "control", "component", "component_off", "idx", "param"}},
        {"parameter widgets",
         Texts(kParameterWidgetWords),
         {"knob", "fader", "combobox", "buttoncontrolled", "style", "image", "image-nb", "mapping", "mapping-min",
          "mapping-max", "mapping-precision"}},
        {"meters and data",
         Texts(kMeterAndDataWords),
         {"cpumeter", "vumeter", "keyboard", "rangeselector", "horizontal", "go-back-to-zero", "fg-image", "data-type",
          "password-char", "midi-first", "nb-keys", "fit", "transparency", "param-id-start", "param-id-stop",
          "selector-img-path1", "selector-img-path2"}},
        {"data types", Texts(kDataTypes), {"hex", "dec", "string", "filename"}},
        {"matrix and log view",
         Texts(kMatrixAndLogWords),
         {"matrix", "logger_output", "block", "column", "max-connections-by-colum", "show-used", "expand", "clear",
          "button", "visible"}},
        {"editor", Texts(kEditorWords), {"toolbar_midiconfig", "extension"}},
        {"widget signals and slots",
         Texts(kWidgetSignalsAndSlots),
         {"TextChanged", "SwitchIdx", "ValueScaledChanged", "ParamValueChanged", "FileChanged", "SelectWaveform",
          "ColorChanged", "UpdateOnColorChanged"}},
    };
}

} // namespace

TEST(LayoutVocabulary, EachFamilyInDeclarationOrder)
{
    // Vector equality covers length, spelling and order, so a word inserted in the middle of a
    // table fails even when no text is wrong. EXPECT_EQ lets the loop go on to the remaining
    // families.
    for (const Family& family : Families())
        EXPECT_EQ(family.expected, family.actual) << family.name;
}

TEST(LayoutVocabulary, EveryTextIsOneConstant)
{
    // A set, because the families overlap: window-title comes from both the dialog and the window
    // rows but must count as one text. Its size is the number of distinct texts, not the sum of
    // the row lengths.
    std::set<std::string> expected;
    for (const Family& family : Families())
        expected.insert(family.expected.begin(), family.expected.end());
    // Words that belong to no family table.
    for (const char* text : {"name", "value", "_", kDialogNameCharacters.c_str()})
        expected.insert(text);

    // A multiset keeps repeated texts, so two separate constants that both spell img-path would
    // show up as a count of 2. The set of addresses answers the other question, whether the same
    // constant was entered twice.
    std::multiset<std::string> declared;
    std::set<const std::string*> objects;
    for (LayoutWord word : kAllLayoutWords) {
        declared.insert(*word);
        objects.insert(word);
    }
    // The literal total has to change whenever a constant is added. It also catches a word dropped
    // from both the library tables and the expected lists, which the comparisons below would
    // accept.
    EXPECT_EQ(257u, std::size(kAllLayoutWords));
    EXPECT_EQ(std::size(kAllLayoutWords), objects.size()) << "a constant is listed twice";
    // The size check and the loop after it need each other: the loop finds each expected text
    // exactly once, and an extra text in kAllLayoutWords would show only as a larger size.
    EXPECT_EQ(expected.size(), declared.size());
    for (const std::string& text : expected)
        EXPECT_EQ(1u, declared.count(text)) << text;

    // Family tables refer to those same constants, never to copies of their own.
    for (LayoutWord word : kPresetLiveMapWords)
        EXPECT_EQ(1u, objects.count(word)) << *word;
    // These checks compare addresses, so a second constant with equal text would fail. The indexes
    // count from 0: animation, component, type, time-ms, nb-step, img-path puts img-path at 5, and
    // a word inserted before it shifts the index.
    EXPECT_EQ(&kAttrImgPath, kAnimationWords[5]);
    EXPECT_EQ(&kAttrWindowTitle, kWindowWords[1]);
    EXPECT_EQ(&kAttrHide, kAnimationTypes[1]);
    EXPECT_EQ(&kNodeConstants, kLayoutFileWords[3]);
    EXPECT_EQ(&kConstantString, kDataTypes[2]);
    EXPECT_EQ(&kNodeButton, kMatrixAndLogWords[8]);
}

TEST(LayoutVocabulary, LoaderModesAndNameCharacters)
{
    // Maps compare as a whole, so a missing, extra or renumbered mode fails. The numbers follow
    // the order of the loader modes row, from 0 for single to 3 for all.
    const std::map<std::string, int> modes = {{"single", 0}, {"multi-linked", 1}, {"multi-embedded", 2}, {"all", 3}};
    EXPECT_EQ(modes, kPresetLoaderModes);
    EXPECT_EQ(0u, kPresetLoaderModes.count("Single"));

    // 26 capitals, 26 small letters, 10 digits and 4 signs, the blank included, make 66. ASSERT_EQ
    // ends the test here if the length is off.
    ASSERT_EQ(66u, kDialogNameCharacters.size());
    std::string expected;
    for (char c = 'A'; c <= 'Z'; ++c)
        expected += c;
    for (char c = 'a'; c <= 'z'; ++c)
        expected += c;
    for (char c = '0'; c <= '9'; ++c)
        expected += c;
    expected += "._- ";
    EXPECT_EQ(expected, kDialogNameCharacters);
    // find_first_not_of gives the position of the first byte outside the set: 1 for the slash in
    // the first text, 3 for the byte C3 in the second. Matching goes byte by byte, so a UTF-8
    // letter beyond ASCII is refused.
    for (const char* invalid : {"a/b", "caf\xC3\xA9"})
        EXPECT_NE(std::string::npos, std::string(invalid).find_first_not_of(kDialogNameCharacters)) << invalid;
    // This text uses all four signs, so dropping one of them from the set would fail here.
    EXPECT_EQ(std::string::npos, std::string("My Bank_2-v1.0").find_first_not_of(kDialogNameCharacters));

    // The defaults are pinned as numbers, so changing one in the library requires the same change
    // here.
    EXPECT_EQ(5, kLafComboRoundedCornerDefault);
    EXPECT_EQ(0, kLafComboTwoTrianglesDefault);
    EXPECT_EQ(2, kLafComboTextPaddingDefault);
}
