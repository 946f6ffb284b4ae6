/*
 * Builds the editor from a layout file: BuildUI reads the document and runs its passes in order,
 * constants, look, shared objects, components and actions, then gives the components two rounds of
 * late initialisation. The passes share mConstants, which supplies names and values to the later
 * ones, and the tables mComponents and mActions, through which elements find each other by title.
 * A pass that returns false lets the next ones run, while an exception ends the build; BuildUI
 * reports both as false. The constructor prepares the constants table and the widget factories
 * that these passes need.
 */
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilderActions.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/UIStateFile.h"
#include "jucetessolylib/src/TLookAndFeel.h"
#include "jucetessolylib/src/widgets/AboutPanel.h"
#include "jucetessolylib/src/widgets/ColorSelector.h"
#include "jucetessolylib/src/widgets/Tooltip.h"
#include "jucetessolylib/src/widgets/TooltipManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/PathTools.h"
#include "basictools/RegularFile.h"
#include "basictools/Resources.h"

#include <cstdlib>
#include <exception>
#include <locale>
#include <sstream>

#include <unistd.h>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// ShowAboutPanel looks the panel up by this title, so the layout must give its panel exactly this
// one.
constexpr const char* kAboutPanelName = "AboutPanel";
// The colour selector's one entry.
constexpr const char* kSelectorColourName = "MyColor";
// juce::Colour reads the bytes as alpha, red, green, blue: this is opaque red.
constexpr juce::uint32 kSelectorColour = 0xffff0000;

// The leading decimal number of a text, 0 when it has none; locale-free.
double LeadingNumber(const char* text)
{
    // A std::string may not be made from a null pointer, so null becomes an empty text, which
    // reads as 0. Text after the number is ignored: "12.5 dB" gives 12.5.
    std::istringstream in{std::string(text != nullptr ? text : "")};
    // Keeps the point as decimal separator. Under a global locale with a decimal comma, "0.5"
    // could stop at 0.
    in.imbue(std::locale::classic());
    double value = 0.0;
    return (in >> value) ? value : 0.0;
}

} // namespace

void ParametersAttributes::AttachTo(IViewControlled* view) const
{
    // An empty list means at most one parameter was named; the view then keeps the binding it got
    // at construction.
    if (view == nullptr || mIndices.empty())
        return;
    std::vector<uint32_t> ids;
    // An unresolved parameter is -1 in the list and becomes 4294967295 here.
    for (int32_t index : mIndices)
        ids.push_back(static_cast<uint32_t>(index));
    view->AttachMultipleParamId(ids);
}

UIBuilder::UIBuilder(IPresetManager* presetManager, SmartComponent* root) : mRoot(root), mPresetManager(presetManager)
{
    mConstants.mRootComponent = root;
    mConstants.mControllerGenerator = this;
    // Through the virtual: the plug-in's lookup is the one the readers use.
    mConstants.mGetParameterIndex = [this](const std::string& title, const std::string& name, bool internal) {
        // The cast turns a returned 4294967295 into -1, the value ReadParamAttribute takes as "not
        // found".
        return static_cast<int32_t>(GetParameterIndex(title, name, internal));
    };
    // One missing dimension replaces both: a root of 300 by 0 becomes 400 by 200.
    if (mRoot != nullptr && (mRoot->getWidth() == 0 || mRoot->getHeight() == 0))
        mRoot->setBounds(0, 0, kDefaultRootWidth, kDefaultRootHeight);
    ResetLayoutVariables();
    // Runs before a derived constructor's body, so a plug-in that registers a standard tag there
    // replaces the standard factory.
    RegisterStandardWidgets();
}

UIBuilder::~UIBuilder()
{
    // The actions are released while the constants and components still exist. Left to member
    // destruction, they would go after mConstants, because members die in reverse order of
    // declaration.
    mActions.clear();
    mColorSelector.reset();
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
}

// Called for tags without a factory. CreateWidget takes ownership of the result, so an override
// returns a new object, or null to have the element logged and skipped.
SmartComponent* UIBuilder::CreateCustomComponent(const XmlNode*, const std::string&) { return nullptr; }

uint32_t UIBuilder::GetParameterIndex(const std::string&, const std::string& paramName, bool)
{
    // "7" gives 7. A name that does not start with a number throws, which ends BuildUI with false.
    return static_cast<uint32_t>(std::stoi(paramName));
}

bool UIBuilder::BuildLookAndFeelNode(const XmlNode* node)
{
    // The node may be null, as BuildUI passes on its search result unchecked. The look is a
    // singleton, so it is not private to this builder.
    return TLookAndFeel::GetInstance()->InitFromXML(node, mConstants.mMacros);
}

void UIBuilder::SetDebugFlags(int flags)
{
    // Other bits are dropped: with the two flags at bits 0 and 1, 7 is stored as 3.
    mDebugFlags = flags & static_cast<int>(SmartComponent::kDebugLook | SmartComponent::kDebugStrictNames);
    // ReadParamAttribute takes strictness from the constants table, so this copy must follow each
    // change of mDebugFlags.
    mConstants.mStrict = IsStrict();
    if (mRoot != nullptr)
        mRoot->SetDebugFlags(static_cast<uint32_t>(mDebugFlags));
    for (const auto& [name, component] : mComponents.GetEntries())
        component->SetDebugFlags(static_cast<uint32_t>(mDebugFlags));
}

void UIBuilder::ResetLayoutVariables() { mConstants.ResetLayoutVariables(); }

SmartComponent* UIBuilder::GetComponent(const std::string& name) const { return mComponents.Find(name); }

SmartComponent* UIBuilder::GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                                     const std::string& nodeTag, bool required) const
{
    if (required)
        TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, attributeName);
    // Null means "attribute not given". A given name that matches no component throws, even when
    // the attribute is optional.
    if (attribute == nullptr)
        return nullptr;
    const std::string value = ReadMacroAttribute(attribute, mConstants);
    SmartComponent* component = GetComponent(value);
    if (component == nullptr)
        throw CException("Widget (" + value + ") not found on node " + nodeTag, __FILE__, __LINE__);
    return component;
}

void* UIBuilder::GetComponentListener(const std::string& title) const
{
    const auto it = mActions.find(title);
    // The builder keeps ownership. The address is that of the object as stored, so cast it back to
    // TabbedGroup or Animation, not to a base. A connection's title is known too but gives null,
    // as it owns no object.
    return it != mActions.end() && it->second != nullptr ? it->second->mObject.get() : nullptr;
}

void UIBuilder::ShowAboutPanel()
{
    // A component with this title but another type is reported like a missing one.
    auto* panel = dynamic_cast<AboutPanel*>(GetComponent(kAboutPanelName));
    if (panel == nullptr) {
        CLog::GetInstance()->Error("gui", "No component called AboutPanel");
        return;
    }
    panel->OpenComponent(std::string());
}

bool UIBuilder::BuildUI(const std::string& path)
{
    CTiming timing("Tessoly::JuceTessolyLib::DeclarativeUI::UIBuilder::BuildUI");
    mLayoutPath = path;
    // Only whether it is there: what it is (a FIFO would block a stream) the reader checks.
    if (::access(path.c_str(), F_OK) != 0) {
        CLog::GetInstance()->Error("gui", "[XML] File not existing ", path);
        return false;
    }
    CLog::GetInstance()->Notice("gui", "[XML] Parse file ", path);
    // Parsed nodes point into the document and its text, so both are declared outside the try
    // block and outlive every pass.
    XmlDocumentHandle document = std::make_unique<XmlDocument>();
    std::string buffer;
    try {
        const XmlNode* root = ReadXmlFileRoot(path, document, buffer);
        if (root == nullptr)
            CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, " Error on opening XML document ", path);
        TESSOLY_CHECK_REQUIRED_NODE(root, L::kNodeRoot);

        // The constants first: the look-and-feel's colours may name the palette's text macros.
        bool result = BuildConstantsAndMacrosNode(FindChild(root, L::kNodeConstants));
        // The call stands left of && so that the pass runs even after an earlier one failed.
        result = BuildLookAndFeelNode(FindChild(root, L::kNodeLookAndFeel)) && result;
        result = BuildSharedComponentsNode(FindChild(root, L::kNodeSharedComponents)) && result;
        {
            CTiming componentsTiming("BuildComponentsNode");
            const XmlNode* components = FindChild(root, L::kNodeComponents);
            TESSOLY_CHECK_REQUIRED_NODE(components, L::kNodeComponents);
            // The attributes of the components node itself apply to the root, before its children
            // are laid out in it.
            SmartComponent::ApplyXMLAttributes(components, mRoot, mConstants);
            result = BuildComponentsNode(components, mRoot, 0) && result;
        }
        // Actions name components, so they come after them. A layout without actions is valid.
        if (const XmlNode* actions = FindChild(root, L::kNodeActions))
            result = BuildActionsNode(actions) && result;
        // Also reached when a pass returned false; only an exception skips the initialisation and
        // the state file.
        InitAllComponents();
        CLog::GetInstance()->Warning("gui", "[XML] Parse file OK. (", mComponents.Size(), " Components)");
        if (mWriteState)
            WriteUiState();
        return result;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("gui", "[XML] Error on parse file ", path, " : ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("gui", "[XML] Error on parse file ", path);
    }
    return false;
}

void UIBuilder::InitAllComponents()
{
    {
        CTiming timing("InitAfterAllGUILoaded");
        // A copy: an init may destroy components (the table forgets them).
        const auto components = mComponents.GetEntries();
        for (const auto& entry : components)
            if (SmartComponent* c = mComponents.Find(entry.first))
                c->InitAfterAllGUILoaded();
    }
    CTiming timing("InitAsynchronouslyAtTheEnd (not asynchronous for now)");
    // A fresh copy, as the first round may have changed the table. This round starts when the
    // first has finished for all components.
    const auto components = mComponents.GetEntries();
    for (const auto& entry : components)
        if (SmartComponent* c = mComponents.Find(entry.first))
            c->InitAsynchronouslyAtTheEnd();
}

void UIBuilder::WriteUiState() { WriteUIStateIntoDataFolder(mRoot); }

bool UIBuilder::BuildConstantsAndMacrosNode(const XmlNode* node)
{
    CTiming timing("Tessoly::JuceTessolyLib::DeclarativeUI::UIBuilder::BuildConstantsAndMacrosNode");
    ResetLayoutVariables();
    if (node == nullptr)
        return true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string tag = child->name();
        const XmlAttribute* nameAttribute = RequireAttribute(child, L::kAttrName);
        const std::string name = nameAttribute->value();
        const XmlAttribute* value = FindAttribute(child, L::kAttrValue);
        if (tag == L::kConstantDouble) {
            // Comes before the dereference, since value is null when the attribute is missing.
            RequireAttribute(child, L::kAttrValue);
            mConstants.AddConstant(name, LeadingNumber(value->value()));
        } else if (tag == L::kConstantString) {
            // Covers the skin name as well, which goes to mCurrentSkin and not through AddMacro.
            if (ConstantsAndMacros::NameOverlaps(mConstants.mMacros, name))
                ConstantsAndMacros::ThrowNameOverlap(name);
            if (name == L::kMacroSkin) {
                if (value != nullptr) {
                    mConstants.mCurrentSkin = value->value();
                } else {
                    // A skin without a value takes the current text of a parameter. The controller
                    // lives only for this block, so later changes of the parameter do not alter
                    // mCurrentSkin.
                    const ParametersAttributes params = ReadMultiParamAttributes(child, name);
                    std::unique_ptr<IParameterController> controller =
                        CreateParameterController(static_cast<uint32_t>(params.mIndex), nullptr, nullptr);
                    mConstants.mCurrentSkin = controller != nullptr ? controller->GetValueText() : std::string();
                }
                CLog::GetInstance()->Notice("gui", "[XML] Set Current skin to ", mConstants.mCurrentSkin);
            } else {
                RequireAttribute(child, L::kAttrValue);
                mConstants.AddMacro(name, value->value());
            }
        } else {
            CLog::GetInstance()->Error("gui", "[XML] Constants Node not existing ", tag, " title = ", name);
            // Ends this pass but not the build; constants read so far stay defined.
            return false;
        }
    }
    return true;
}

bool UIBuilder::BuildSharedComponentsNode(const XmlNode* node)
{
    CTiming timing("Tessoly::JuceTessolyLib::DeclarativeUI::UIBuilder::BuildSharedComponentsNode");
    // Dropped first, so a null manager later means that the layout did not ask for one. Components
    // register with the managers while being built, hence this pass precedes theirs.
    mColorSelector.reset();
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    if (node == nullptr)
        return true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string tag = child->name();
        if (tag == L::kNodeParamTooltip) {
            // A repeated tag replaces the earlier manager.
            mParamTooltipManager = std::make_unique<ParamTooltipManager>(new ParamTooltip());
        } else if (tag == L::kNodeTextTooltip) {
            mTextTooltipManager = std::make_unique<TextTooltipManager>(new Tooltip());
        } else if (tag == L::kNodeColorSelector) {
            mColorSelector = std::make_unique<ColorSelector>(nullptr);
            mColorSelector->SetColours({ColourEntry{kSelectorColourName, juce::Colour(kSelectorColour)}});
            mColorSelector->Open();
        } else {
            // Unlike an unknown constant, an unknown shared node ends the whole build.
            throw CException("sharedcomponent - Node not existing " + tag, __FILE__, __LINE__);
        }
    }
    return true;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
