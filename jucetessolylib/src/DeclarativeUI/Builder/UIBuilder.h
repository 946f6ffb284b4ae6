#pragma once
// Builds the editor's component tree from the layout description into a given root: the look,
// the shared tooltip managers, the constants, the components (bound to parameters through the
// controllers this builder makes) and the actions that wire them. Generic: the plug-in's own
// builder supplies the controllers, the parameter lookup and its custom widgets.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/IParameterControllerGenerator.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {
class IPresetManager;
class ColorSelector;
class ParamTooltipManager;
class TextTooltipManager;
class Slider;
class Combobox;
class TabbedGroup;
class ButtonControlled;
class Button;
struct MatrixBlock;
struct MatrixColumn;
} // namespace Tessoly::JuceTessolyLib

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class IViewControlled;

// An element's parameter attributes, resolved.
struct ParametersAttributes {
    std::string mName;
    int32_t mIndex = -1;
    std::vector<int32_t> mIndices;
    bool mInternal = false;
    bool mParamTooltip = true;

    // True when the element named no parameter at all.
    bool IsEmpty() const { return mIndex == -1 && mIndices.empty() && mName.empty(); }
    // Rebinds the view to the list when the element named several parameters.
    void AttachTo(IViewControlled* view) const;
};

class UIBuilder : public IParameterControllerGenerator {
public:
    // Root size given to a root that has none.
    static constexpr int kDefaultRootWidth = 400;
    static constexpr int kDefaultRootHeight = 200;

    // Makes a widget for a tag: (element, title) -> widget owned by the caller.
    using WidgetFactory = std::function<std::unique_ptr<SmartComponent>(const XmlNode*, const std::string&)>;

    UIBuilder(IPresetManager* presetManager, SmartComponent* root);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // ---- overridable ----
    virtual SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& title);
    // The decimal value of the name (std::stoi's exceptions for anything else).
    virtual uint32_t GetParameterIndex(const std::string& title, const std::string& paramName, bool internal);
    virtual bool BuildLookAndFeelNode(const XmlNode* node);

    // Bit 0: component debugging, bit 1: strict parameter names.
    void SetDebugFlags(int flags);
    int GetDebugFlags() const { return mDebugFlags; }
    bool IsStrict() const { return (mDebugFlags & SmartComponent::kDebugStrictNames) != 0; }
    // Builds the whole tree from the file; true when every pass succeeded. Never throws.
    bool BuildUI(const std::string& path);
    void ResetLayoutVariables();

    SmartComponent* GetComponent(const std::string& name) const;
    SmartComponent* GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                              const std::string& nodeTag, bool required) const;
    // The action object stored under the title, or null.
    void* GetComponentListener(const std::string& title) const;
    void ShowAboutPanel();

    // The parameter attributes of an element: "param", "internal", "param-tooltip",
    // "multi-param" with its bounds, or "multiple_params" children.
    ParametersAttributes ReadMultiParamAttributes(const XmlNode* node, const std::string& title) const;
    ParametersAttributes ReadParamAttribute(const XmlNode* node, const std::string& title,
                                            const XmlAttribute* attribute, const ConstantsAndMacros& constants) const;

    // Tags and their widget factories; a plug-in may add its own.
    void RegisterWidget(const std::string& tag, WidgetFactory factory, bool buildChildren = true);
    bool IsKnownTag(const std::string& tag) const { return mFactories.count(tag) != 0; }

    const ConstantsAndMacros& GetConstants() const { return mConstants; }
    ConstantsAndMacros& GetConstants() { return mConstants; }
    const std::map<std::string, SmartComponent*>& GetComponents() const { return mComponents.GetEntries(); }
    SmartComponent* GetRoot() const { return mRoot; }
    const std::string& GetLayoutPath() const { return mLayoutPath; }
    ParamTooltipManager* GetParamTooltipManager() const { return mParamTooltipManager.get(); }
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    IPresetManager* GetPresetManager() const { return mPresetManager; }

protected:
    bool BuildSharedComponentsNode(const XmlNode* node);
    bool BuildConstantsAndMacrosNode(const XmlNode* node);
    bool BuildComponentsNode(const XmlNode* node, SmartComponent* parent, int depth);
    bool BuildArrayNode(const XmlNode* node, SmartComponent* parent, int depth);
    bool BuildActionsNode(const XmlNode* node);
    bool BuildConnectNode(const XmlNode* node, Signals* source);

    // One tab group: its pages, its parameter, its first page.
    std::unique_ptr<TabbedGroup> ReadTabbedGroupControllerAttributes(const XmlNode* node, const std::string& title);

    // Readers of the parameter-bound tags.
    std::unique_ptr<SmartComponent> ReadKnobAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadComboboxAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadButtonControlledAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadCpuMeterAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadVuMeterAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadDataMessageTextBoxAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadKeyboardAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadRangeSelectorAttributes(const XmlNode* node, const std::string& title);
    std::unique_ptr<SmartComponent> ReadMatrixAttributes(const XmlNode* node, const std::string& title);

private:
    struct TagEntry {
        WidgetFactory factory;
        bool buildChildren;
    };
    struct ActionEntry;

    void RegisterStandardWidgets();
    void RegisterMeterAndDataWidgets();
    void RegisterPresetBrowserWidgets();
    void RegisterMatrixAndViewWidgets();
    // The built Button that the node's attribute names (macros replaced); else throws `error`.
    Button* RequireButton(const XmlNode* node, const std::string& attributeName, const std::string& error);
    MatrixBlock ReadMatrixBlock(const XmlNode* node, const std::string& title, uint32_t connections);
    MatrixColumn ReadMatrixColumn(const XmlNode* node, const std::string& title, uint32_t connections);
    std::unique_ptr<SmartComponent> CreateWidget(const XmlNode* node, const std::string& tag, const std::string& title,
                                                 bool& buildChildren);
    void BuildOneComponent(const XmlNode* child, const std::string& tag, const std::string& title,
                           std::unique_ptr<SmartComponent> widget, SmartComponent* parent, int depth,
                           bool buildChildren, bool& childrenFailed);

protected:
    // The parameter attributes of a parameter-bound tag: one parameter at least.
    ParametersAttributes RequireParameter(const XmlNode* node, const std::string& title) const;

private:
    void RegisterParamTooltip(SmartComponent* widget, IViewControlled* view, const ParametersAttributes& params);
    void InitAllComponents();
    void WriteUiState();

    int mDebugFlags = 0;
    std::string mLayoutPath;
    SmartComponent* mRoot;
    SmartComponentTable mComponents;
    std::map<std::string, std::unique_ptr<ActionEntry>> mActions;
    ConstantsAndMacros mConstants;
    std::unique_ptr<ParamTooltipManager> mParamTooltipManager;
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    std::unique_ptr<ColorSelector> mColorSelector;
    bool mWriteState = true;
    IPresetManager* mPresetManager;
    std::map<std::string, TagEntry> mFactories;
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
