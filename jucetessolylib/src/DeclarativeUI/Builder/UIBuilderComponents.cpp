// The component pass of the UI builder: one widget per element, chosen by its tag, attached
// under its parent, laid out, filled with its own children and recorded by its unique name;
// the parameter attributes of parameter-bound elements; the readers of the standard widgets.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/dialogs/TessolyDialog.h"
#include "jucetessolylib/src/widgets/AboutPanel.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/src/widgets/SCList.h"
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/src/widgets/TTopLevelComponent.h"
#include "jucetessolylib/src/widgets/TWindow.h"
#include "jucetessolylib/src/widgets/TooltipManager.h"
#include "jucetessolylib/src/widgets/ZoomableComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/math/MappingTools.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// Children that belong to their element's own readers (parameters, expansions), not components.
const std::set<std::string> kReaderNodes = {L::kNodeMultipleParams, L::kNodeGroup, L::kNodeReplace, L::kNodeItem};
// Used when a knob gives a range but names no curve.
constexpr const char* kDefaultCurve = "linear";
// Indentation of the build log per depth level.
constexpr int kLogIndent = 4;

// A missing attribute and a text without a number both give 0, so switches must be written as
// numbers: "1" turns one on, "true" reads as off.
int AtoI(const XmlAttribute* attribute) { return attribute != nullptr ? std::atoi(attribute->value()) : 0; }

// Depth 2 gives 8 spaces.
std::string Indent(int depth) { return std::string(static_cast<size_t>(depth * kLogIndent), ' '); }

// One whole number field of a text, locale-free: false for anything else.
template <typename Number>
bool ReadNumber(const std::string& text, Number& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // The field must end where the number ends. For an int, "2.5" reads 2, stops at the point and
    // is refused.
    return static_cast<bool>(in >> value) && in.peek() == std::char_traits<char>::eof();
}

// A decimal number written in the layout, locale-free; throws for anything else.
float ReadNumber(const XmlAttribute* attribute, const std::string& owner)
{
    // The attribute must not be null; callers check that first. Text after the number is accepted
    // here, so "0.5 dB" gives 0.5, unlike the field version above.
    std::istringstream in{std::string(attribute->value())};
    in.imbue(std::locale::classic());
    float value = 0.f;
    if (!(in >> value))
        throw CException("Attribute (" + std::string(attribute->name()) + ") is not a number for component " + owner +
                             ": " + attribute->value(),
                         __FILE__, __LINE__);
    return value;
}

// A knob's display mapping, none when the knob gives none: "mapping" (macro text) names the
// curve, with "mapping-min", "mapping-max" and "mapping-precision" beside it, or holds the whole
// mapping "curve min max [precision]", mostly through a text macro that names one kind of
// mapping for all the knobs of that kind. The two ways do not mix.
std::optional<MappingTools::Mapping> ReadDisplayMapping(const XmlNode* node, const std::string& title,
                                                        const ConstantsAndMacros& constants)
{
    const XmlAttribute* curve = FindAttribute(node, L::kAttrMapping);
    const XmlAttribute* low = FindAttribute(node, L::kAttrMappingMin);
    const XmlAttribute* high = FindAttribute(node, L::kAttrMappingMax);
    const XmlAttribute* precision = FindAttribute(node, L::kAttrMappingPrecision);
    // The curve or either bound asks for a mapping; a precision alone does not.
    if (curve == nullptr && low == nullptr && high == nullptr)
        return std::nullopt;
    // Macros are replaced before the fields are counted, so a single macro name can expand to a
    // whole mapping.
    const std::string text = curve != nullptr ? ReadMacroAttribute(curve, constants) : kDefaultCurve;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // One field is a curve name, as in "linear" with its bounds in their own attributes. Both
    // bounds are then needed, and checked before they are read, since either pointer may be null.
    // A precision of -1 means none was given.
    if (fields.size() <= 1) {
        RequireAttribute(node, L::kAttrMappingMin);
        RequireAttribute(node, L::kAttrMappingMax);
        return MappingTools::Mapping(ReadNumber(low, title), ReadNumber(high, title), text,
                                     precision != nullptr ? AtoI(precision) : -1);
    }
    float min = 0.f;
    float max = 0.f;
    int decimals = -1;
    // "linear 0 100 1" gives the range 0 to 100 and precision 1; "linear 0 100" leaves the
    // precision at -1. Two fields, five fields or a field that is not a number are refused.
    const bool whole = (fields.size() == 3 || fields.size() == 4) && ReadNumber(fields[1], min) &&
                       ReadNumber(fields[2], max) && (fields.size() == 3 || ReadNumber(fields[3], decimals));
    // A whole mapping already holds its range, so any separate bound or precision beside it is an
    // error rather than an override.
    if (!whole || low != nullptr || high != nullptr || precision != nullptr)
        throw CException("Attribute (" + L::kAttrMapping + ") of component " + title +
                             " is neither a curve beside its range nor a whole mapping: " + text,
                         __FILE__, __LINE__);
    return MappingTools::Mapping(min, max, fields[0], decimals);
}

// A slider builds no children: a component written inside one would be lost without a word.
void RefuseComponentChildren(const XmlNode* node, const std::string& title)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        // Text and comments are harmless, and parameter children are read by the knob's own
        // reader.
        if (child->type() != rapidxml::node_element || kReaderNodes.count(child->name()) != 0)
            continue;
        throw CException(std::string(node->name()) + " " + title + " builds no children: " + child->name() +
                             " is not allowed inside it",
                         __FILE__, __LINE__);
    }
}

} // namespace

void UIBuilder::RegisterWidget(const std::string& tag, WidgetFactory factory, bool buildChildren)
{
    // Assignment replaces an earlier entry for the tag, so the last registration wins.
    mFactories[tag] = TagEntry{std::move(factory), buildChildren};
}

void UIBuilder::RegisterStandardWidgets()
{
    // Labels and plain components are the same class; what sets them apart comes from the
    // attributes applied later by BuildOneComponent.
    auto plain = [](const XmlNode*, const std::string& title) { return std::make_unique<SmartComponent>(title); };
    RegisterWidget(L::kNodeLabel, plain);
    RegisterWidget(L::kNodeSmartComponent, plain);
    // The factories read mConstants when they are called, not now, so they see the macros of the
    // array copy being built. They hold this builder's address and must not outlive it.
    RegisterWidget(L::kNodeButton, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(Button::CreateFromXML(node, title, mConstants));
    });
    RegisterWidget(L::kNodeCombobox, [this](const XmlNode* node, const std::string& title) {
        return ReadComboboxAttributes(node, title);
    });
    RegisterWidget(L::kNodeButtonControlled, [this](const XmlNode* node, const std::string& title) {
        return ReadButtonControlledAttributes(node, title);
    });
    // The check runs before the slider is made. With buildChildren false, BuildOneComponent would
    // otherwise pass over nested components silently.
    auto knob = [this](const XmlNode* node, const std::string& title) {
        RefuseComponentChildren(node, title);
        return ReadKnobAttributes(node, title);
    };
    RegisterWidget(L::kNodeKnob, knob, false);
    // A fader uses the same reader as a knob; the style attribute decides the look, and without it
    // both are rotary.
    RegisterWidget(L::kNodeFader, knob, false);
    RegisterWidget(L::kNodeSCList, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(SCList::CreateFromXML(node, title, mConstants));
    });
    RegisterWidget(L::kNodeDialog, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(TessolyDialog::CreateFromXML(node, title, mConstants, mRoot));
    });
    RegisterWidget(L::kNodeWindow, [](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(TWindow::CreateFromXML(node, title));
    });
    RegisterWidget(L::kNodeTopLevel, [](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(TTopLevelComponent::CreateFromXML(node, title));
    });
    RegisterWidget(L::kNodeZoomableComponent, [](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(ZoomableComponent::CreateFromXML(node, title));
    });
    RegisterWidget(L::kNodeAboutPanel,
                   [](const XmlNode*, const std::string& title) { return std::make_unique<AboutPanel>(title); });
    RegisterMeterAndDataWidgets();
    RegisterMatrixAndViewWidgets();
    RegisterPresetBrowserWidgets();
}

std::unique_ptr<SmartComponent> UIBuilder::CreateWidget(const XmlNode* node, const std::string& tag,
                                                        const std::string& title, bool& buildChildren)
{
    const auto it = mFactories.find(tag);
    if (it != mFactories.end()) {
        // Set before the factory runs and read by the caller after it returns.
        buildChildren = it->second.buildChildren;
        return it->second.factory(node, title);
    }
    // A registered tag never reaches the plug-in's hook. What the hook makes has its children
    // built like an ordinary container.
    buildChildren = true;
    return std::unique_ptr<SmartComponent>(CreateCustomComponent(node, title));
}

bool UIBuilder::BuildComponentsNode(const XmlNode* node, SmartComponent* parent, int depth)
{
    // Used for the log only; it counts skipped children and arrays too.
    int index = 0;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling(), ++index) {
        const std::string tag = child->name();
        if (tag == L::kNodeArray) {
            // An array makes no widget of its own: its copies become children of the same parent
            // at the same depth. It is handled before the title check, so it needs no title.
            BuildArrayNode(child, parent, depth);
            continue;
        }
        // These children are read by the parent's own reader, through ReadMultiParamAttributes for
        // instance.
        if (kReaderNodes.count(tag) != 0)
            continue;
        // Before the title and the widget's own attributes reach JUCE's strings.
        CheckUtf8Attributes(child, tag);
        const XmlAttribute* titleAttribute = RequireAttribute(child, L::kAttrTitle);
        // Macros are replaced, so one element in an array can get a different title in each copy.
        const std::string title = ReadMacroAttribute(titleAttribute, mConstants);
        CLog::GetInstance()->Notice("gui", "[XML] ", Indent(depth), "(", depth, ") Add node ", index, ":", tag,
                                    ", attribute = ", title);
        // Names are one name space: checked before anything is made or attached.
        if (GetComponent(title) != nullptr || mActions.count(title) != 0)
            throw CException("Component " + title + " already found.", __FILE__, __LINE__);

        bool buildChildren = true;
        std::unique_ptr<SmartComponent> widget = CreateWidget(child, tag, title, buildChildren);
        // An unknown tag is logged and skipped with everything inside it; its siblings are still
        // built.
        if (widget == nullptr) {
            CLog::GetInstance()->AssertLogOnly(false, "pChild != nullptr", static_cast<unsigned>(__LINE__),
                                               CLog::FileName(__FILE__), "gui", "[XML] ", Indent(depth), "(", depth,
                                               ") Node not existing ", tag, " title = ", title);
            continue;
        }
        bool childrenFailed = false;
        BuildOneComponent(child, tag, title, std::move(widget), parent, depth, buildChildren, childrenFailed);
        if (childrenFailed)
            return false;
    }
    return true;
}

void UIBuilder::BuildOneComponent(const XmlNode* child, const std::string& tag, const std::string& title,
                                  std::unique_ptr<SmartComponent> widget, SmartComponent* parent, int depth,
                                  bool buildChildren, bool& childrenFailed)
{
    // Attached first (the layout variables depend on the parent), owned here until the parent
    // files it: a throw on the way frees it and takes it out of the parent's children.
    parent->addAndMakeVisible(widget.get());
    // mConstants is shared by all elements, so without the reset this widget would be laid out
    // with variables left by the one before it. The reset must follow the attachment and precede
    // the attributes.
    ResetLayoutVariables();
    SmartComponent::ApplyXMLAttributes(child, widget.get(), mConstants);
    // Asked after the attributes are applied, so a tooltip text set by them is seen. The manager
    // is null when the layout has no text tooltip node.
    if (mTextTooltipManager != nullptr && !widget->GetTooltipText().empty())
        mTextTooltipManager->AddComponent(widget.get(), widget.get());
    // Children come after this widget's attributes, so they are placed in a parent that already
    // has its layout. The widget is recorded only after them, so a child cannot find its ancestors
    // in mComponents while it is built.
    if (buildChildren && !BuildComponentsNode(child, widget.get(), depth + 1)) {
        CLog::GetInstance()->Error("gui", "[XML] Error to build children of node ", tag, " title = ", title);
        // The failed subtree stays in the tree, as a partial build does.
        SmartComponent* kept = widget.release();
        parent->AddChild(kept);
        mComponents.Add(kept);
        childrenFailed = true;
        return;
    }
    // Called while the children exist but before the widget itself can be found by name.
    widget->InitAfterChildrenBuilt();
    SmartComponent* built = widget.release();
    if (!parent->AddChild(built))
        throw CException("Component " + title + " already found.", __FILE__, __LINE__);
    // From here on the title is taken, and actions and later elements can find the component.
    mComponents.Add(built);
}

bool UIBuilder::BuildArrayNode(const XmlNode* node, SmartComponent* parent, int depth)
{
    const XmlAttribute* title = FindAttribute(node, L::kAttrTitle);
    CTiming timing("Build Array " + std::string(title != nullptr ? title->value() : "") +
                   " - parent : " + parent->getName().toStdString());
    for (const DuplicatedNode& copy : DuplicateArrayNodes(node, mConstants)) {
        // Replaces the macros in the shared table before the body is read. The body's titles need
        // such a macro when there are several copies, or the second copy would stop at the
        // duplicate name check.
        OverrideConstants(copy, mConstants.mMacros);
        // Each copy must hold a components node. It only groups the elements: its own attributes
        // are not applied, unlike those of the top one in BuildUI.
        const XmlNode* components = FindChild(copy.mNode, L::kNodeComponents);
        TESSOLY_CHECK_REQUIRED_NODE(components, L::kNodeComponents);
        BuildComponentsNode(components, parent, depth);
    }
    return true;
}

// ---- parameter attributes ------------------------------------------------------------------

ParametersAttributes UIBuilder::ReadParamAttribute(const XmlNode* node, const std::string& title,
                                                   const XmlAttribute* attribute,
                                                   const ConstantsAndMacros& constants) const
{
    ParametersAttributes record;
    if (attribute == nullptr)
        throw CException("No parameter attribute for node " + title, __FILE__, __LINE__);
    record.mName = ReadMacroAttribute(attribute, constants);
    // Read before the lookup, which takes this flag as an argument.
    if (const XmlAttribute* internal = FindAttribute(node, L::kAttrInternal))
        record.mInternal = AtoI(internal) > 0;
    record.mIndex = constants.mGetParameterIndex(title, record.mName, record.mInternal);
    if (record.mIndex == -1) {
        // In strict mode an unknown name ends the build. Otherwise a name that is itself a number
        // serves as the index.
        if (constants.mStrict)
            throw CException("Param id not found " + record.mName, __FILE__, __LINE__);
        char* end = nullptr;
        const long number = std::strtol(record.mName.c_str(), &end, 10);
        // The whole text must be a number that fits: "12" gives 12, while "12a" and "3000000000"
        // leave -1. The empty text needs its own test, because strtol then also stops at the
        // terminating zero.
        if (!record.mName.empty() && end != nullptr && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX)
            record.mIndex = static_cast<int32_t>(number);
    }
    // Without the attribute the tooltip stays on, the default of the record.
    if (const XmlAttribute* tooltip = FindAttribute(node, L::kAttrParamTooltip))
        record.mParamTooltip = AtoI(tooltip) > 0;
    return record;
}

ParametersAttributes UIBuilder::ReadMultiParamAttributes(const XmlNode* node, const std::string& title) const
{
    ParametersAttributes record;
    std::vector<int32_t> indices;
    if (const XmlAttribute* multi = FindAttribute(node, L::kAttrMultiParam)) {
        // Bounds and index are changed in a copy, so they do not leak into the table that the
        // other elements read.
        ConstantsAndMacros copy = mConstants;
        // A bound on the element overrides the layout constant of the same name; without it that
        // constant must exist.
        if (const XmlAttribute* low = FindAttribute(node, L::kAttrParamIdxMin))
            copy.mConstants[L::kConstParamMin] = AtoI(low);
        if (const XmlAttribute* high = FindAttribute(node, L::kAttrParamIdxMax))
            copy.mConstants[L::kConstParamMax] = AtoI(high);
        if (copy.mConstants.count(L::kConstParamMin) == 0)
            throw CException(L::kConstParamMin + " need to be defined as double when using multi-param", __FILE__,
                             __LINE__);
        if (copy.mConstants.count(L::kConstParamMax) == 0)
            throw CException(L::kConstParamMax + " need to be defined when using multi-param", __FILE__, __LINE__);
        if (copy.mMacros.count(L::kMacroParamIdx) == 0)
            throw CException(L::kMacroParamIdx + " need to be defined as string when using multi-param", __FILE__,
                             __LINE__);
        // The constants are doubles and lose their fraction here: 2.9 becomes 2.
        const int low = static_cast<int>(copy.mConstants[L::kConstParamMin]);
        const int high = static_cast<int>(copy.mConstants[L::kConstParamMax]);
        // Both bounds are included: 1 to 3 reads the same attribute three times, with the index
        // macro set to "1", "2" and "3", and gives three indices. A lower bound above the upper
        // one gives none.
        for (int i = low; i <= high; ++i) {
            DuplicatedNode value;
            value.mOverrides[L::kMacroParamIdx] = std::to_string(i);
            OverrideConstants(value, copy.mMacros);
            record = ReadParamAttribute(node, title, multi, copy);
            indices.push_back(record.mIndex);
        }
    } else {
        const std::vector<DuplicatedNode> expansions = DuplicateArrayNodes(node, mConstants);
        // Only copies that replace macros need a table of their own: nearly every control has
        // none, and copying the whole table for each of them was a large part of a build.
        std::optional<ConstantsAndMacros> copy;
        for (const DuplicatedNode& expansion : expansions) {
            // Made once, at the first expansion that replaces something, and kept for the rest;
            // each later expansion writes its own values over it.
            if (!expansion.mOverrides.empty() && !copy)
                copy = mConstants;
            if (copy)
                OverrideConstants(expansion, copy->mMacros);
            const ConstantsAndMacros& constants = copy ? *copy : mConstants;
            // An element may have several of these children, and each adds one index in document
            // order, -1 included when the name is unknown and strict mode is off.
            for (const XmlNode* param = FindChild(expansion.mNode, L::kNodeMultipleParams); param != nullptr;
                 param = NextSibling(param, L::kNodeMultipleParams)) {
                const XmlAttribute* name = RequireAttribute(param, L::kAttrParam);
                record = ReadParamAttribute(param, title, name, constants);
                indices.push_back(record.mIndex);
            }
        }
    }
    // A "param" attribute decides the main parameter, and the list is kept beside it. Without one,
    // the first of the list becomes the main index while the name and flags stay those of the last
    // one read: for 4, 5, 6 the index is 4 and the name belongs to 6.
    if (const XmlAttribute* param = FindAttribute(node, L::kAttrParam))
        record = ReadParamAttribute(node, title, param, mConstants);
    else if (!indices.empty())
        record.mIndex = indices.front();
    record.mIndices = indices;
    return record;
}

ParametersAttributes UIBuilder::RequireParameter(const XmlNode* node, const std::string& title) const
{
    // Called first by the readers, so a missing parameter throws before any widget exists. A name
    // that was given but not found passes, with index -1.
    ParametersAttributes params = ReadMultiParamAttributes(node, title);
    // Without a parameter no controller may be made: nothing would listen to a real parameter.
    if (params.IsEmpty())
        throw CException("No parameter attribute for node " + title, __FILE__, __LINE__);
    return params;
}

void UIBuilder::RegisterParamTooltip(SmartComponent* widget, IViewControlled* view, const ParametersAttributes& params)
{
    // Both sides must agree: the layout has a parameter tooltip node, and the element has not
    // turned its own off.
    if (mParamTooltipManager != nullptr && params.mParamTooltip)
        mParamTooltipManager->AddComponent(widget, view);
}

// ---- readers -------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> UIBuilder::ReadKnobAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    int style = Slider::kRotaryKnob;
    if (const XmlAttribute* styleAttribute = FindAttribute(node, L::kAttrStyle))
        style = Slider::StyleFromName(styleAttribute->value());

    juce::Image image;
    int frames = -1;
    // Without an image the slider gets an empty one and a frame count of -1.
    if (const XmlAttribute* imageAttribute = FindAttribute(node, L::kAttrImage)) {
        const std::string path = ReadMacroAttribute(imageAttribute, mConstants);
        image = TessolyImageManager::GetInstance()->GetImage(path, std::string());
        // A count found from the path wins, and the count attribute is then not looked at.
        if (!Slider::FrameCountFromPath(path, frames)) {
            // Set again because the failed call may have written to it.
            frames = -1;
            const XmlAttribute* count = FindAttribute(node, L::kAttrImageNb);
            const bool rotary = style == Slider::kRotaryKnob || style == Slider::kRotaryKnobReverse;
            // A rotary knob must state its count when the path gives none; the other styles may
            // leave it at -1.
            if (rotary)
                RequireAttribute(node, L::kAttrImageNb);
            if (count != nullptr)
                frames = AtoI(count);
        }
    }
    // This builder is passed as the source of controllers, and the slider starts out on the main
    // index. AttachTo below then rebinds it when the element named several parameters.
    auto slider = std::make_unique<Slider>(title, image, frames, this, static_cast<uint32_t>(params.mIndex), style);

    // Without mapping attributes the slider keeps its own display.
    if (const std::optional<MappingTools::Mapping> mapping = ReadDisplayMapping(node, title, mConstants))
        slider->SetDisplayMapping(*mapping);
    params.AttachTo(slider.get());
    // The slider is both the component that shows the tooltip and the view it is about.
    RegisterParamTooltip(slider.get(), slider.get(), params);
    return slider;
}

std::unique_ptr<SmartComponent> UIBuilder::ReadComboboxAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    // Bound to the main parameter first; the list, if there is one, takes over in the next step.
    auto combobox = std::make_unique<Combobox>(title, this, static_cast<uint32_t>(params.mIndex));
    params.AttachTo(combobox.get());
    RegisterParamTooltip(combobox.get(), combobox.get(), params);
    return combobox;
}

std::unique_ptr<SmartComponent> UIBuilder::ReadButtonControlledAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    // One call reads all the state pictures, along with whether the button is bistable and whether
    // it reacts on press.
    ButtonImages images = LoadStateImages(node, mConstants);
    auto button = std::make_unique<ButtonControlled>(title, images.on, images.hoverOn, images.off, images.hoverOff,
                                                     images.bistable, this, static_cast<uint32_t>(params.mIndex));
    // Not a constructor argument, so it is set afterwards, before the button is handed over to be
    // attached.
    button->SetClickOnMouseDown(images.triggerOnMouseDown);
    params.AttachTo(button.get());
    RegisterParamTooltip(button.get(), button.get(), params);
    return button;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
