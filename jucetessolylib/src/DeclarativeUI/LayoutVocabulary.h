/*
 * Defines the words of the layout description as string constants, then gathers pointers to them
 * in tables, by family and once for the whole set. Code reading a layout passes the constants to
 * its lookups, as DuplicateArrayNodes does with kNodeGroup and kNodeReplace, while code that needs
 * a whole family can loop over its table. The strings are built during static initialisation in
 * the order written, so anything that copies one, as kPresetLoaderModes does, must stand below it.
 * A new word needs its constant, a family entry and its place in kAllLayoutWords.
 */
#pragma once
// The words of the layout description that the UI builder, the widgets, the look-and-feel and the
// preset browser must agree on: node and attribute names, the keywords of attribute values, layout
// variables, macros, signals, slots and colour names. Each text is one constant; the family tables
// below list them in declaration order. No code outside this header spells one of them.
// Each unit that includes this header holds its own copies; compare them by text. They live in
// Tessoly::Layout so that they never clash with the content description's keys.
#include <cstddef>
#include <map>
#include <string>

namespace Tessoly {
namespace Layout {

// Layout variables: numeric constants of the formula evaluator while a component is laid out.
const std::string kLayoutParentWidth = "PW";
// These names stand for numbers, unlike the text macros further down: with PW at 400, the formula
// PW/2 comes to 200.
const std::string kLayoutParentHeight = "PH";
// The four names for the previous component differ only in the axis letter and in B or E for begin
// and end. They all have the same C++ type, so a mix-up compiles and shows only as a misplaced
// component.
const std::string kLayoutPreviousXBegin = "PXB";
const std::string kLayoutPreviousXEnd = "PXE";
const std::string kLayoutPreviousYBegin = "PYB";
const std::string kLayoutPreviousYEnd = "PYE";
// Also a number supplied to formulas, not a keyword, which is why it is listed in
// kLayoutVariables.
const std::string kLayoutFill = "FILL";

// Text macros of attribute values.
const std::string kMacroSkin = "__SKIN__";
// The quotes keep the C++ preprocessor from replacing this text with a source line number. Always
// write it through this constant or as a quoted string.
const std::string kMacroLine = "__LINE__";
const std::string kMacroType = "__TYPE__";
// Values of kMacroType while a matrix line's source, then its gain parameter is read.
const std::string kMacroTypeSource = "Src";
// A replacement text, not a macro name: with it, an attribute value such as "x__TYPE__" becomes
// "xGain". Upper and lower case therefore end up in the resulting text.
const std::string kMacroTypeGain = "Gain";

// Component node names, then the generic attributes of every component node.
const std::string kNodeSmartComponent = "smartcomponent";
// Only the two plain component names stand here. The other component nodes are declared beside the
// words of their widget and are brought together in kComponentNodeNames.
const std::string kNodeLabel = "label";

// Not the caption attribute of dialogs and windows, which is kAttrWindowTitle, "window-title".
const std::string kAttrTitle = "title";
const std::string kAttrOffsetX = "offset-x";
const std::string kAttrOffsetY = "offset-y";
const std::string kAttrX = "x";
const std::string kAttrY = "y";
const std::string kAttrWidth = "w";
const std::string kAttrHeight = "h";
const std::string kAttrBgImage = "bg-image";
const std::string kAttrBgImageHover = "bg-image-hover";
// Attribute names spell it "color", while the look-and-feel child kLafColour is "colour". The two
// spellings are different keys and must not be unified on one side only.
const std::string kAttrBgColor = "bg-color";
const std::string kAttrFgColor = "fg-color";
const std::string kAttrHoverColor = "hover-color";
const std::string kAttrDisable = "disable";
const std::string kAttrDisableColor = "disable-color";
const std::string kAttrUrl = "url";
const std::string kAttrText = "text";
const std::string kAttrTextX = "text-x";
const std::string kAttrTextY = "text-y";
const std::string kAttrTextW = "text-w";
const std::string kAttrTextH = "text-h";
const std::string kAttrTextColor = "text-color";
const std::string kAttrTextJustify = "text-justify";
const std::string kAttrTextDisplay = "text-display";
// One word without a hyphen, like "dropshadow" and unlike "text-color", so "font-size" would not
// match it.
const std::string kAttrFontSize = "fontsize";
const std::string kAttrFont = "font";
const std::string kAttrBold = "bold";
const std::string kAttrItalic = "italic";
const std::string kAttrUnderline = "underline";
const std::string kAttrTooltip = "tooltip";
const std::string kAttrBorder = "border";
const std::string kAttrUppercase = "uppercase";
const std::string kAttrCheckBounds = "check-bounds";
const std::string kAttrAlphaHitTest = "alpha-hit-test";
const std::string kAttrInterceptMouse = "intercept-mouse";
// Also serves as the "hide" keyword of an animation's type, so changing this text changes both
// uses.
const std::string kAttrHide = "hide";
const std::string kAttrDropShadow = "dropshadow";

// Signals and slots of every smart component.
const std::string kSignalComponentChanged = "ComponentChanged";
// The first three names of this group are signals and the remaining nine are slots;
// kSmartComponentSignalsAndSlots keeps that order but holds no marker between them.
const std::string kSignalMouseDown = "MouseDown";
const std::string kSignalParameterValueChanged = "ParameterValueChanged";
const std::string kSlotReloadSkin = "ReloadSkin";
const std::string kSlotUpdateOnColorChanged = "UpdateOnColorChanged";
const std::string kSlotSetText = "SetText";
// A widget bound to parameters puts this slot, the two Parameter_ slots and the signal
// ParameterValueChanged on its owner component. The texts must agree with what the layout's
// connections name.
const std::string kSlotSwitchParam = "SwitchParam";
const std::string kSlotParameterNotifyAll = "Parameter_NotifyAll";
const std::string kSlotParameterNotifyIdx = "Parameter_NotifyIdx";
const std::string kSlotOpenComponent = "OpenComponent";
const std::string kSlotCloseComponent = "CloseComponent";
const std::string kSlotOpenOrClose = "OpenOrClose";

// Parameter attributes, shared by the UI builder and the live-map preset component.
const std::string kAttrParam = "param";
const std::string kAttrInternal = "internal";
// The attribute is written with a hyphen; the shared tooltip node kNodeParamTooltip is
// "param_tooltip" with an underscore.
const std::string kAttrParamTooltip = "param-tooltip";
// A node name with an underscore, whereas the related attribute below is "multi-param" with a
// hyphen and a shortened first word.
const std::string kNodeMultipleParams = "multiple_params";
const std::string kAttrMultiParam = "multi-param";
const std::string kAttrParamIdxMin = "param-idx-min";
const std::string kAttrParamIdxMax = "param-idx-max";
// A text macro without the double underscores that frame __SKIN__ and its neighbours. PARAM_MIN
// and PARAM_MAX look alike but are declared as constants, not as macros.
const std::string kMacroParamIdx = "PARAM_IDX";
const std::string kConstParamMin = "PARAM_MIN";
const std::string kConstParamMax = "PARAM_MAX";

// Look-and-feel node: its only allowed children, the attributes they require and the look parameters.
const std::string kLafUserToggleButton = "user_togglebutton";
const std::string kLafColour = "colour";
const std::string kNodeConstants = "constants"; // also the layout's own constants node
// This name and "value" are too general for one family: they appear in kAllLayoutWords but in none
// of the family tables.
const std::string kAttrName = "name";
const std::string kAttrValue = "value";
const std::string kLafComboRoundedCorner = "combo-roundedcorner";
const std::string kLafComboTwoTriangles = "combo-two-triangles";
const std::string kLafComboTextPadding = "combo-txt-padding";
// Values of the look parameters that a layout does not set.
constexpr int kLafComboRoundedCornerDefault = 5;
// The three defaults, 5, 0 and 2, follow the order of kLookAndFeelParameters. They are integers,
// so the word tables have no entry for them.
constexpr int kLafComboTwoTrianglesDefault = 0;
constexpr int kLafComboTextPaddingDefault = 2;

// Colour names of the colour table.
const std::string kColourScDefaultText = "sc-default-text";
const std::string kColourScHover = "sc-hover";
const std::string kColourWindowBg = "window-bg";
const std::string kColourWindowTitleText = "window-title-text";
// Begins with the complete text of kColourWindowTitleText, so colour names must be matched as a
// whole and not by prefix.
const std::string kColourWindowTitleTextInactive = "window-title-text-inactive";
const std::string kColourWindowTitleBg = "window-title-bg";
const std::string kColourComboboxText = "combobox-text";
const std::string kColourComboboxBg = "combobox-bg";
const std::string kColourPopupMenuBg = "popupmenu-bg";
const std::string kColourLabelPassive = "label-passive";
const std::string kColourLabelActiveBlue = "label-active-blue";
const std::string kColourLabelActiveOrange = "label-active-orange";
// The shade is one word here and in "tavel-darkgrey", while "label-active-blue" separates each
// part with a hyphen.
const std::string kColourBgDarkBlue = "bg-darkblue";
const std::string kColourTavelDarkGrey = "tavel-darkgrey";
const std::string kColourTavelGrey = "tavel-grey";
const std::string kColourTavelBlue = "tavel-blue";

// Button.
const std::string kNodeButton = "button";
const std::string kAttrImgPath = "img-path";
const std::string kAttrImgOn = "img-on";
const std::string kAttrImgOff = "img-off";
const std::string kAttrImgHoverOn = "img-hover-on";
const std::string kAttrImgHoverOff = "img-hover-off";
const std::string kAttrMonostable = "monostable";
// Written without any hyphen, unlike "img-hover-on" above.
const std::string kAttrIsTrigOnMouseDown = "istrigonmousedown";
const std::string kSignalToggleStateChanged = "ToggleStateChanged";
// Completions of "img-path" for the four state images.
const std::string kImageSuffixOn = "On.png";
// The suffixes start without a separator, so "img-path" must hold everything before them: "play"
// is completed to playOn.png, playOff.png, playHoverOn.png and playHoverOff.png. The capital
// letters matter on file systems that distinguish case.
const std::string kImageSuffixOff = "Off.png";
const std::string kImageSuffixHoverOn = "HoverOn.png";
const std::string kImageSuffixHoverOff = "HoverOff.png";

// Dialog, window, top-level and about panel.
const std::string kNodeDialog = "dialog";
// Shared by dialogs and windows, so it is listed in both kDialogWords and kWindowWords.
const std::string kAttrWindowTitle = "window-title";
const std::string kAttrPaddingW = "padding-w";
const std::string kAttrCompH = "comp-h";
const std::string kNodeWindow = "window";
const std::string kNodeTopLevel = "toplevel";
const std::string kNodeAboutPanel = "aboutpanel";

// Animation element of the actions node.
const std::string kNodeAnimation = "animation";
// Singular, and also used by tab groups; the root's child node kNodeComponents is "components".
const std::string kAttrComponent = "component";
const std::string kAttrType = "type";
const std::string kAnimationShow = "show"; // "hide" is kAttrHide
const std::string kAnimationOn = "on";
const std::string kAnimationOff = "off";
// The unit is part of the name: the value is given in milliseconds.
const std::string kAttrTimeMs = "time-ms";
const std::string kAttrNbStep = "nb-step";
const std::string kAttrReverse = "reverse";
const std::string kAttrAlphaFading = "alpha-fading";
const std::string kAttrAlphaBegin = "alpha-begin";
const std::string kAttrAlphaEnd = "alpha-end";

// Tabbed group: per page, the prefixes are followed by the page index counted from 0.
const std::string kSlotSwitchVisible = "SwitchVisible";
// This slot and SwitchVisible are complete names, whereas the two below are only beginnings and
// match no slot until a page index is added.
const std::string kSlotAllVisible = "AllVisible";
// The underscore is already included, so the index follows directly: a group of three pages has
// HidePage_0, HidePage_1 and HidePage_2.
const std::string kSlotHidePagePrefix = "HidePage_";
const std::string kSlotSetActivePagePrefix = "SetActivePage_";

// Tooltips of the shared-components node.
const std::string kNodeTextTooltip = "text_tooltip";
const std::string kNodeParamTooltip = "param_tooltip";

// File navigator, waveform view, text entry, zoomable view.
const std::string kNodeFileNavigator = "file_navigator";
const std::string kAttrWildcard = "wildcard";
// Used by the file navigator and by the preset loader. For the loader, the accepted words are the
// keys of kPresetLoaderModes.
const std::string kAttrMode = "mode";
const std::string kNodeWaveformViewer = "waveform_viewer";
const std::string kSignalReturnKeyPressed = "ReturnKeyPressed";
const std::string kSignalEscapeKeyPressed = "EscapeKeyPressed";
const std::string kNodeDataMessageTextBox = "data_message_textbox";
const std::string kNodeZoomableComponent = "zoomablecomponent";
// Underscore instead of the hyphen found in names such as "alpha-begin"; "component_off" is
// written the same way.
const std::string kAttrAttachedComp = "attached_comp";

// Component list: items are named list + "_" + "Item" + "_" + index, the clean child list + "_" + "Clean".
const std::string kNodeSCList = "sclist";
// Joins the parts of generated names: a list called "presets" has the items presets_Item_0,
// presets_Item_1 and so on, and the clean child presets_Clean. It is listed in kAllLayoutWords but
// not in kSCListWords.
const std::string kSCListSeparator = "_";
const std::string kSCListItem = "Item";
const std::string kSCListClean = "Clean";
// The underscore belongs to the fixed signal name and is not built with kSCListSeparator, so
// changing the separator leaves this text as it is.
const std::string kSignalSCListLastActive = "SCList_LastActive";
const std::string kSignalSCListCleanItem = "SCList_CleanItem";

// Preset toolbar.
const std::string kNodeToolbarPreset = "toolbar_preset";
const std::string kAttrExtension = "extension";
const std::string kAttrExtensionImport = "extension-import";
const std::string kAttrAllBanksTypes = "all-banks-types";
const std::string kSignalLoadPreset = "LoadPreset";
// The multi variants do not share one pattern: here "Multi" ends the name, while in
// ChangeCurrentPresetMultiName it stands before "Name". Neither can be derived from its single
// form by adding a suffix.
const std::string kSignalLoadPresetMulti = "LoadPresetMulti";
const std::string kSignalChangeCurrentPresetName = "ChangeCurrentPresetName";
const std::string kSignalChangeCurrentPresetMultiName = "ChangeCurrentPresetMultiName";
const std::string kSlotGetNext = "GetNext";
const std::string kSlotGetPrevious = "GetPrevious";

// Single and multi preset loaders.
const std::string kNodePresetLoader = "presetloader";
const std::string kSignalPresetLoaderOpenPopup = "PresetLoader_OpenPopup";
const std::string kNodePresetMultiLoader = "presetmultiloader";
const std::string kAttrNbChild = "nb-child";
const std::string kSignalSingleActivationChanged = "SingleActivationChanged";
const std::string kSignalFirstSingleActivatedNameChanged = "FirstSingleActivatedNameChanged";
// All lower case, unlike slots such as GetNext, and shared with the live-map component.
const std::string kSlotPresetChanged = "presetchanged";

// Live-map preset component.
const std::string kLiveMapFileName = "plugin.preflivemap.xml";
// The constant above this one is a file name and not a node or attribute, yet the tables hold it
// too. A table entry is therefore not necessarily something found in a layout.
const std::string kNodePresetLiveMap = "presetlivemap";
const std::string kAttrLoadOnActive = "load-on-active";
const std::string kAttrNbComp = "nb-comp";
const std::string kAttrNbItems = "nb-items";

// Preset name dialog and preset menus.
const std::string kChangeNameStateChanged = "ChangeName_StateChanged";
// A label with a space and capitals, so it is compared as displayed text and cannot serve as a
// node or attribute name.
const std::string kLabelAllBanks = "All Banks";
const std::string kLabelAllTypes = "All Types";

// Preset loader modes.
const std::string kModeSingle = "single";
const std::string kModeMultiLinked = "multi-linked";
const std::string kModeMultiEmbedded = "multi-embedded";
const std::string kModeAll = "all";
// Copies the four texts, so the mode constants must be initialised first. Being const, the map has
// no usable operator[]; use find, or at, which throws std::out_of_range for an unknown word.
// "multi-embedded", for example, gives 2.
const std::map<std::string, int> kPresetLoaderModes = {
    {kModeSingle, 0}, {kModeMultiLinked, 1}, {kModeMultiEmbedded, 2}, {kModeAll, 3}};

// The characters a name typed into the OK/Cancel dialog may hold.
const std::string kDialogNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- ";

// The layout file: the root's children in the order they are read, the constant types.
const std::string kNodeRoot = "rootnode";
// Read before the shared components and the components, as the order of this group shows; keep the
// order when adding a child.
const std::string kNodeLookAndFeel = "lookandfeel";
const std::string kNodeSharedComponents = "sharedcomponents";
const std::string kNodeComponents = "components";
const std::string kNodeActions = "actions";
const std::string kNodeColorSelector = "color_selector";
const std::string kConstantDouble = "double";
const std::string kConstantString = "string"; // also a text box's data type

// Copies of nodes: "array" with its "replace" counters and "item" pairs; "group" holds nodes for copying.
const std::string kNodeArray = "array";
// DuplicateArrayNodes treats each direct child of this name as a unit that yields its own copies,
// after those of the node that contains it.
const std::string kNodeGroup = "group";
// Several of these may stand in one unit; their runs are carried out one after another in document
// order.
const std::string kNodeReplace = "replace";
const std::string kNodeItem = "item";
// On a "replace" node this names the macro that receives the counter, and an empty text sets none.
// On an "item" it is required and names the macro that receives the "dest" text.
const std::string kAttrSrc = "src";
const std::string kAttrDest = "dest";
// Optional in both places, but an "item" that has it must also have "dest2".
const std::string kAttrSrc2 = "src2";
const std::string kAttrDest2 = "dest2";
// An absent counter counts as 0 and both ends are included: 1 to 3 makes three steps, and a
// "replace" with neither end makes a single step at 0.
const std::string kAttrFrom = "from";
const std::string kAttrTo = "to";
// The second counter has only a start. There is no matching end word, because "from" and "to"
// alone decide how long the run is.
const std::string kAttrFrom2 = "from2";

// Connections and tab groups of the actions node.
const std::string kNodeConnect = "connect";
const std::string kAttrSignal = "signal";
const std::string kAttrSlot = "slot";
const std::string kAttrSubname = "subname";
const std::string kAllDestinations = "*";
const std::string kNodeTabbedGroup = "tabbed_group";
const std::string kNodeDefault = "default";
const std::string kNodeController = "controller";
// An attribute that is the beginning of the node name "controller" above; the two are separate
// keys.
const std::string kAttrControl = "control";
const std::string kAttrComponentOff = "component_off";
const std::string kAttrIdx = "idx";

// Knobs, faders, combo boxes and controlled buttons.
const std::string kNodeKnob = "knob";
const std::string kNodeFader = "fader";
const std::string kNodeCombobox = "combobox";
// One word, and distinct from the plain "button" node, whose text is its beginning; match the
// whole name.
const std::string kNodeButtonControlled = "buttoncontrolled";
const std::string kAttrStyle = "style";
const std::string kAttrImage = "image";
const std::string kAttrImageNb = "image-nb";
const std::string kAttrMapping = "mapping";
const std::string kAttrMappingMin = "mapping-min";
const std::string kAttrMappingMax = "mapping-max";
const std::string kAttrMappingPrecision = "mapping-precision";

// Meters, the data text box, the keyboard and the range selector.
const std::string kNodeCpuMeter = "cpumeter";
const std::string kNodeVuMeter = "vumeter";
const std::string kNodeKeyboard = "keyboard";
const std::string kNodeRangeSelector = "rangeselector";
const std::string kAttrHorizontal = "horizontal";
const std::string kAttrGoBackToZero = "go-back-to-zero";
const std::string kAttrFgImage = "fg-image";
// Its keywords are hex, dec and filename below plus kConstantString, gathered in kDataTypes.
const std::string kAttrDataType = "data-type";
const std::string kDataTypeHex = "hex";
const std::string kDataTypeDec = "dec";
const std::string kDataTypeFilename = "filename";
const std::string kAttrPasswordChar = "password-char";
const std::string kAttrMidiFirst = "midi-first";
const std::string kAttrNbKeys = "nb-keys";
const std::string kAttrFit = "fit";
const std::string kAttrTransparency = "transparency";
const std::string kAttrParamIdStart = "param-id-start";
const std::string kAttrParamIdStop = "param-id-stop";
// The digit follows "path" directly, with no hyphen, in both selector names.
const std::string kAttrSelectorImage1 = "selector-img-path1";
const std::string kAttrSelectorImage2 = "selector-img-path2";

// Matrix and log view; "button" names a block's button (the text of kNodeButton).
const std::string kNodeMatrix = "matrix";
const std::string kNodeLoggerOutput = "logger_output";
const std::string kNodeBlock = "block";
const std::string kNodeColumn = "column";
// The spelling must stay as it is, since a layout using this attribute would no longer be matched
// after a change here.
const std::string kAttrMaxConnections = "max-connections-by-colum"; // the layout's own spelling
const std::string kAttrShowUsed = "show-used";
const std::string kAttrExpand = "expand";
const std::string kAttrClear = "clear";
const std::string kAttrVisible = "visible";

// The MIDI configuration toolbar of the editor.
const std::string kNodeToolbarMidiConfig = "toolbar_midiconfig";

// Signals and slots of single widgets.
const std::string kSignalTextChanged = "TextChanged";
const std::string kSignalSwitchIdx = "SwitchIdx";
const std::string kSignalValueScaledChanged = "ValueScaledChanged";
// Close to the signal kSignalParameterValueChanged, "ParameterValueChanged", but a different text;
// using one for the other compiles and names the wrong endpoint.
const std::string kSlotParamValueChanged = "ParamValueChanged";
const std::string kSignalFileChanged = "FileChanged"; // the waveform view's slot of the same name
const std::string kSignalSelectWaveform = "SelectWaveform";
// The signal's own name; the slot kSlotUpdateOnColorChanged contains it but is a separate word.
const std::string kSignalColorChanged = "ColorChanged";

// Family tables in declaration order. A text that several families use is one constant, listed in each.
using LayoutWord = const std::string*;

// clang-format off
const LayoutWord kLayoutVariables[] = {&kLayoutParentWidth,  &kLayoutParentHeight,   &kLayoutPreviousXBegin,
                                       &kLayoutPreviousXEnd, &kLayoutPreviousYBegin, &kLayoutPreviousYEnd,
                                       &kLayoutFill};
// The tables store addresses, not copies, so entries must be dereferenced to get the text. The
// addresses differ from one including unit to another, so a pointer comparison across units fails
// even for the same word.
const LayoutWord kLayoutMacros[] = {&kMacroSkin, &kMacroLine, &kMacroType};
// Kept apart from the macro names because these two are what __TYPE__ is replaced by, not names to
// search for.
const LayoutWord kLayoutMacroTypeValues[] = {&kMacroTypeSource, &kMacroTypeGain};
// Not a list of every widget node: knobs, faders, meters, the keyboard and the matrix have their
// names in tables further down, so a search here alone does not find them.
const LayoutWord kComponentNodeNames[] = {
    &kNodeSmartComponent,   &kNodeLabel,         &kNodeButton,         &kNodeDialog,
    &kNodeWindow,           &kNodeTopLevel,      &kNodeAboutPanel,     &kNodeSCList,
    &kNodeDataMessageTextBox, &kNodeFileNavigator, &kNodeWaveformViewer, &kNodeZoomableComponent,
    &kNodeToolbarPreset,    &kNodePresetLoader,  &kNodePresetMultiLoader, &kNodePresetLiveMap};
// Holds 36 entries, and the compiler takes the array size from the list. A new generic attribute
// has to be added by hand here and in kAllLayoutWords.
const LayoutWord kGenericAttributes[] = {
    &kAttrTitle,      &kAttrOffsetX,      &kAttrOffsetY,     &kAttrX,           &kAttrY,
    &kAttrWidth,      &kAttrHeight,       &kAttrBgImage,     &kAttrBgImageHover, &kAttrBgColor,
    &kAttrFgColor,    &kAttrHoverColor,   &kAttrDisable,     &kAttrDisableColor, &kAttrUrl,
    &kAttrText,       &kAttrTextX,        &kAttrTextY,       &kAttrTextW,       &kAttrTextH,
    &kAttrTextColor,  &kAttrTextJustify,  &kAttrTextDisplay, &kAttrFontSize,    &kAttrFont,
    &kAttrBold,       &kAttrItalic,       &kAttrUnderline,   &kAttrTooltip,     &kAttrBorder,
    &kAttrUppercase,  &kAttrCheckBounds,  &kAttrAlphaHitTest, &kAttrInterceptMouse, &kAttrHide,
    &kAttrDropShadow};
// UpdateOnColorChanged appears again in kWidgetSignalsAndSlots, so joining the two tables yields
// it twice.
const LayoutWord kSmartComponentSignalsAndSlots[] = {
    &kSignalComponentChanged, &kSignalMouseDown,        &kSignalParameterValueChanged, &kSlotReloadSkin,
    &kSlotUpdateOnColorChanged, &kSlotSetText,          &kSlotSwitchParam,             &kSlotParameterNotifyAll,
    &kSlotParameterNotifyIdx, &kSlotOpenComponent,      &kSlotCloseComponent,          &kSlotOpenOrClose};
// Wider than its name: besides attributes it holds the node "multiple_params", the macro PARAM_IDX
// and the constants PARAM_MIN and PARAM_MAX.
const LayoutWord kParameterAttributes[] = {&kAttrParam,       &kAttrInternal,    &kAttrParamTooltip, &kNodeMultipleParams,
                                           &kAttrMultiParam,  &kAttrParamIdxMin, &kAttrParamIdxMax,  &kMacroParamIdx,
                                           &kConstParamMin,   &kConstParamMax};
// The only children a look-and-feel node may have.
const LayoutWord kLookAndFeelNodes[] = {&kLafUserToggleButton, &kLafColour, &kNodeConstants};
// These are parameter names, not child nodes; the permitted children are in the table above.
const LayoutWord kLookAndFeelParameters[] = {&kLafComboRoundedCorner, &kLafComboTwoTriangles, &kLafComboTextPadding};
const LayoutWord kColourNames[] = {
    &kColourScDefaultText,  &kColourScHover,          &kColourWindowBg,       &kColourWindowTitleText,
    &kColourWindowTitleTextInactive, &kColourWindowTitleBg, &kColourComboboxText, &kColourComboboxBg,
    &kColourPopupMenuBg,    &kColourLabelPassive,     &kColourLabelActiveBlue, &kColourLabelActiveOrange,
    &kColourBgDarkBlue,     &kColourTavelDarkGrey,    &kColourTavelGrey,      &kColourTavelBlue};

const LayoutWord kButtonWords[] = {&kNodeButton,     &kAttrImgPath,   &kAttrImgOn,         &kAttrImgOff,
                                   &kAttrImgHoverOn, &kAttrImgHoverOff, &kAttrMonostable,  &kAttrIsTrigOnMouseDown,
                                   &kSignalToggleStateChanged};
// Same order as the attributes "img-on", "img-off", "img-hover-on" and "img-hover-off", so index 2
// is the hover image of the on state in both groups.
const LayoutWord kButtonImageSuffixes[] = {&kImageSuffixOn, &kImageSuffixOff, &kImageSuffixHoverOn, &kImageSuffixHoverOff};
const LayoutWord kDialogWords[] = {&kNodeDialog, &kAttrWindowTitle, &kAttrPaddingW, &kAttrCompH};
const LayoutWord kWindowWords[] = {&kNodeWindow, &kAttrWindowTitle};
const LayoutWord kTopLevelWords[] = {&kNodeTopLevel, &kNodeAboutPanel};
// Takes "img-path" from the button words. The keywords of "type" are left out here and stand in
// kAnimationTypes.
const LayoutWord kAnimationWords[] = {&kNodeAnimation, &kAttrComponent, &kAttrType,       &kAttrTimeMs,
                                      &kAttrNbStep,    &kAttrImgPath,   &kAttrReverse,    &kAttrAlphaFading,
                                      &kAttrAlphaBegin, &kAttrAlphaEnd};
// The second entry is the generic attribute constant, since the keyword has the same text.
const LayoutWord kAnimationTypes[] = {&kAnimationShow, &kAttrHide, &kAnimationOn, &kAnimationOff};
// Names of slots at run time; the nodes and attributes that describe a tab group in the layout are
// in kTabGroupNodeWords. The last two entries are prefixes, so an equality test against a full
// slot name fails for them.
const LayoutWord kTabbedGroupWords[] = {&kSlotSwitchVisible, &kSlotAllVisible, &kSlotHidePagePrefix, &kSlotSetActivePagePrefix};
const LayoutWord kTooltipWords[] = {&kNodeTextTooltip, &kNodeParamTooltip};
const LayoutWord kFileNavigatorWords[] = {&kNodeFileNavigator, &kAttrWildcard, &kAttrMode};
const LayoutWord kWaveformViewerWords[] = {&kNodeWaveformViewer};
const LayoutWord kTextEntryWords[] = {&kSignalReturnKeyPressed, &kSignalEscapeKeyPressed, &kNodeDataMessageTextBox};
const LayoutWord kZoomableWords[] = {&kNodeZoomableComponent, &kAttrAttachedComp};
// Contains the parts "Item" and "Clean", not finished child names.
const LayoutWord kSCListWords[] = {&kNodeSCList, &kSCListItem, &kSCListClean, &kSignalSCListLastActive, &kSignalSCListCleanItem};

// "extension" is shared with kEditorWords.
const LayoutWord kToolbarPresetWords[] = {&kNodeToolbarPreset, &kAttrExtension, &kAttrExtensionImport,
                                          &kAttrAllBanksTypes, &kSignalLoadPreset, &kSignalLoadPresetMulti,
                                          &kSignalChangeCurrentPresetName, &kSignalChangeCurrentPresetMultiName,
                                          &kSlotGetNext, &kSlotGetPrevious};
const LayoutWord kPresetLoaderWords[] = {&kNodePresetLoader, &kAttrMode, &kSignalPresetLoaderOpenPopup};
const LayoutWord kPresetMultiLoaderWords[] = {&kNodePresetMultiLoader, &kAttrNbChild, &kSignalSingleActivationChanged,
                                              &kSignalFirstSingleActivatedNameChanged, &kSlotPresetChanged};
// Borrows the list signals, the popup signal and the slot "presetchanged" from other groups, so
// five of its nine entries are its own.
const LayoutWord kPresetLiveMapWords[] = {&kLiveMapFileName,  &kSlotPresetChanged,      &kNodePresetLiveMap,
                                          &kAttrLoadOnActive, &kAttrNbComp,             &kAttrNbItems,
                                          &kSignalSCListLastActive, &kSignalSCListCleanItem, &kSignalPresetLoaderOpenPopup};
const LayoutWord kPresetNameDialogWords[] = {&kChangeNameStateChanged};
const LayoutWord kPresetMenuLabels[] = {&kLabelAllBanks, &kLabelAllTypes};
// An entry's index equals its number in kPresetLoaderModes: index 1 is "multi-linked", which the
// map also gives as 1. Keep both in step when a mode is added.
const LayoutWord kPresetLoaderModeNames[] = {&kModeSingle, &kModeMultiLinked, &kModeMultiEmbedded, &kModeAll};

// The root comes first. "constants", declared with the look-and-feel words, takes its place
// between the shared components and the components.
const LayoutWord kLayoutFileWords[] = {&kNodeRoot,       &kNodeLookAndFeel, &kNodeSharedComponents, &kNodeConstants,
                                      &kNodeComponents, &kNodeActions,     &kNodeColorSelector};
const LayoutWord kConstantTypes[] = {&kConstantDouble, &kConstantString};
// All of these except "array" are looked up by the code that expands copies; "array" is the node
// name itself.
const LayoutWord kCopyWords[] = {&kNodeArray, &kNodeGroup, &kNodeReplace, &kNodeItem,  &kAttrSrc, &kAttrDest,
                                 &kAttrSrc2,  &kAttrDest2, &kAttrFrom,    &kAttrTo,    &kAttrFrom2};
// "src" and "dest" are the constants of the copy words, so a changed text affects connections and
// copies alike.
const LayoutWord kConnectWords[] = {&kNodeConnect, &kAttrSrc, &kAttrSignal, &kAttrSlot, &kAttrDest, &kAttrSubname,
                                    &kAllDestinations};
// Mixes three nodes with attributes, of which "component" and "param" come from other families.
const LayoutWord kTabGroupNodeWords[] = {&kNodeTabbedGroup, &kNodeDefault,      &kNodeController, &kAttrControl,
                                         &kAttrComponent,   &kAttrComponentOff, &kAttrIdx,        &kAttrParam};
const LayoutWord kParameterWidgetWords[] = {&kNodeKnob,  &kNodeFader,   &kNodeCombobox,    &kNodeButtonControlled,
                                            &kAttrStyle, &kAttrImage,   &kAttrImageNb,     &kAttrMapping,
                                            &kAttrMappingMin, &kAttrMappingMax, &kAttrMappingPrecision};
// The values of "data-type" are not included; they form the next table.
const LayoutWord kMeterAndDataWords[] = {
    &kNodeCpuMeter,     &kNodeVuMeter,       &kNodeKeyboard,      &kNodeRangeSelector, &kAttrHorizontal,
    &kAttrGoBackToZero, &kAttrFgImage,       &kAttrDataType,      &kAttrPasswordChar,  &kAttrMidiFirst,
    &kAttrNbKeys,       &kAttrFit,           &kAttrTransparency,  &kAttrParamIdStart,  &kAttrParamIdStop,
    &kAttrSelectorImage1, &kAttrSelectorImage2};
// The third entry is the constant type "string", reused because the text is the same.
const LayoutWord kDataTypes[] = {&kDataTypeHex, &kDataTypeDec, &kConstantString, &kDataTypeFilename};
// "button" appears as the name of a block's button and is the same constant as the button
// component's node.
const LayoutWord kMatrixAndLogWords[] = {&kNodeMatrix,  &kNodeLoggerOutput, &kNodeBlock,      &kNodeColumn,
                                         &kAttrMaxConnections, &kAttrShowUsed, &kAttrExpand, &kAttrClear,
                                         &kNodeButton,  &kAttrVisible};
const LayoutWord kEditorWords[] = {&kNodeToolbarMidiConfig, &kAttrExtension};
// Signals and slots are mixed here: "FileChanged" serves as both, and the last entry repeats a
// slot that smart components already have.
const LayoutWord kWidgetSignalsAndSlots[] = {&kSignalTextChanged,  &kSignalSwitchIdx,       &kSignalValueScaledChanged,
                                             &kSlotParamValueChanged, &kSignalFileChanged, &kSignalSelectWaveform,
                                             &kSignalColorChanged, &kSlotUpdateOnColorChanged};

// Every constant above, once, in declaration order.
const LayoutWord kAllLayoutWords[] = {
    &kLayoutParentWidth, &kLayoutParentHeight, &kLayoutPreviousXBegin, &kLayoutPreviousXEnd, &kLayoutPreviousYBegin,
    &kLayoutPreviousYEnd, &kLayoutFill,
    &kMacroSkin, &kMacroLine, &kMacroType, &kMacroTypeSource, &kMacroTypeGain,
    &kNodeSmartComponent, &kNodeLabel,
    &kAttrTitle, &kAttrOffsetX, &kAttrOffsetY, &kAttrX, &kAttrY, &kAttrWidth, &kAttrHeight, &kAttrBgImage,
    &kAttrBgImageHover, &kAttrBgColor, &kAttrFgColor, &kAttrHoverColor, &kAttrDisable, &kAttrDisableColor, &kAttrUrl,
    &kAttrText, &kAttrTextX, &kAttrTextY, &kAttrTextW, &kAttrTextH, &kAttrTextColor, &kAttrTextJustify,
    &kAttrTextDisplay, &kAttrFontSize, &kAttrFont, &kAttrBold, &kAttrItalic, &kAttrUnderline, &kAttrTooltip,
    &kAttrBorder, &kAttrUppercase, &kAttrCheckBounds, &kAttrAlphaHitTest, &kAttrInterceptMouse, &kAttrHide,
    &kAttrDropShadow,
    &kSignalComponentChanged, &kSignalMouseDown, &kSignalParameterValueChanged, &kSlotReloadSkin,
    &kSlotUpdateOnColorChanged, &kSlotSetText, &kSlotSwitchParam, &kSlotParameterNotifyAll, &kSlotParameterNotifyIdx,
    &kSlotOpenComponent, &kSlotCloseComponent, &kSlotOpenOrClose,
    &kAttrParam, &kAttrInternal, &kAttrParamTooltip, &kNodeMultipleParams, &kAttrMultiParam, &kAttrParamIdxMin,
    &kAttrParamIdxMax, &kMacroParamIdx, &kConstParamMin, &kConstParamMax,
    &kLafUserToggleButton, &kLafColour, &kNodeConstants, &kAttrName, &kAttrValue, &kLafComboRoundedCorner,
    &kLafComboTwoTriangles, &kLafComboTextPadding,
    &kColourScDefaultText, &kColourScHover, &kColourWindowBg, &kColourWindowTitleText, &kColourWindowTitleTextInactive,
    &kColourWindowTitleBg, &kColourComboboxText, &kColourComboboxBg, &kColourPopupMenuBg, &kColourLabelPassive,
    &kColourLabelActiveBlue, &kColourLabelActiveOrange, &kColourBgDarkBlue, &kColourTavelDarkGrey, &kColourTavelGrey,
    &kColourTavelBlue,
    &kNodeButton, &kAttrImgPath, &kAttrImgOn, &kAttrImgOff, &kAttrImgHoverOn, &kAttrImgHoverOff, &kAttrMonostable,
    &kAttrIsTrigOnMouseDown, &kSignalToggleStateChanged, &kImageSuffixOn, &kImageSuffixOff, &kImageSuffixHoverOn,
    &kImageSuffixHoverOff,
    &kNodeDialog, &kAttrWindowTitle, &kAttrPaddingW, &kAttrCompH, &kNodeWindow, &kNodeTopLevel, &kNodeAboutPanel,
    &kNodeAnimation, &kAttrComponent, &kAttrType, &kAnimationShow, &kAnimationOn, &kAnimationOff,
    &kAttrTimeMs, &kAttrNbStep, &kAttrReverse, &kAttrAlphaFading, &kAttrAlphaBegin, &kAttrAlphaEnd,
    &kSlotSwitchVisible, &kSlotAllVisible, &kSlotHidePagePrefix, &kSlotSetActivePagePrefix,
    &kNodeTextTooltip, &kNodeParamTooltip,
    &kNodeFileNavigator, &kAttrWildcard, &kAttrMode, &kNodeWaveformViewer, &kSignalReturnKeyPressed,
    &kSignalEscapeKeyPressed, &kNodeDataMessageTextBox, &kNodeZoomableComponent, &kAttrAttachedComp,
    &kNodeSCList, &kSCListSeparator, &kSCListItem, &kSCListClean, &kSignalSCListLastActive, &kSignalSCListCleanItem,
    &kNodeToolbarPreset, &kAttrExtension, &kAttrExtensionImport, &kAttrAllBanksTypes, &kSignalLoadPreset,
    &kSignalLoadPresetMulti, &kSignalChangeCurrentPresetName, &kSignalChangeCurrentPresetMultiName, &kSlotGetNext,
    &kSlotGetPrevious,
    &kNodePresetLoader, &kSignalPresetLoaderOpenPopup, &kNodePresetMultiLoader, &kAttrNbChild,
    &kSignalSingleActivationChanged, &kSignalFirstSingleActivatedNameChanged, &kSlotPresetChanged,
    &kLiveMapFileName, &kNodePresetLiveMap, &kAttrLoadOnActive, &kAttrNbComp, &kAttrNbItems,
    &kChangeNameStateChanged, &kLabelAllBanks, &kLabelAllTypes,
    &kModeSingle, &kModeMultiLinked, &kModeMultiEmbedded, &kModeAll,
    &kDialogNameCharacters,
    &kNodeRoot, &kNodeLookAndFeel, &kNodeSharedComponents, &kNodeComponents, &kNodeActions, &kNodeColorSelector,
    &kConstantDouble, &kConstantString,
    &kNodeArray, &kNodeGroup, &kNodeReplace, &kNodeItem, &kAttrSrc, &kAttrDest, &kAttrSrc2, &kAttrDest2, &kAttrFrom,
    &kAttrTo, &kAttrFrom2,
    &kNodeConnect, &kAttrSignal, &kAttrSlot, &kAttrSubname, &kAllDestinations, &kNodeTabbedGroup, &kNodeDefault,
    &kNodeController, &kAttrControl, &kAttrComponentOff, &kAttrIdx,
    &kNodeKnob, &kNodeFader, &kNodeCombobox, &kNodeButtonControlled, &kAttrStyle, &kAttrImage, &kAttrImageNb,
    &kAttrMapping, &kAttrMappingMin, &kAttrMappingMax, &kAttrMappingPrecision,
    &kNodeCpuMeter, &kNodeVuMeter, &kNodeKeyboard, &kNodeRangeSelector, &kAttrHorizontal, &kAttrGoBackToZero,
    &kAttrFgImage, &kAttrDataType, &kDataTypeHex, &kDataTypeDec, &kDataTypeFilename, &kAttrPasswordChar,
    &kAttrMidiFirst, &kAttrNbKeys, &kAttrFit, &kAttrTransparency, &kAttrParamIdStart, &kAttrParamIdStop,
    &kAttrSelectorImage1, &kAttrSelectorImage2,
    &kNodeMatrix, &kNodeLoggerOutput, &kNodeBlock, &kNodeColumn, &kAttrMaxConnections, &kAttrShowUsed, &kAttrExpand,
    &kAttrClear, &kAttrVisible,
    &kNodeToolbarMidiConfig,
    &kSignalTextChanged, &kSignalSwitchIdx, &kSignalValueScaledChanged, &kSlotParamValueChanged, &kSignalFileChanged,
    &kSignalSelectWaveform, &kSignalColorChanged};
// clang-format on

} // namespace Layout
} // namespace Tessoly
