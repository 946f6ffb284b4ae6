#pragma once
// A panel that opens centred over its parent smart component, above a transparent panel that
// covers the whole parent and swallows every click beside it: a modal page inside the editor,
// without a window of its own. Opened and closed through OpenComponent / CloseComponent.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

class TTopLevelComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
public:
    explicit TTopLevelComponent(const std::string& name);
    ~TTopLevelComponent() override;

    // Factory of the layout tag "toplevel" (no attributes of its own); the caller owns the result.
    static std::unique_ptr<TTopLevelComponent> CreateFromXML(const XmlNode* node, const std::string& name);

    // Puts the transparent panel into the parent and centres the panel in it. Throws
    // Tessoly::CException when the parent is not a smart component.
    void InitAfterChildrenBuilt() override;
    // Shows the transparent panel, then the panel, each above the one before; returns 0.
    int32_t OpenComponent(const std::string& argument) override;
    void CloseComponent(const std::string& argument) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    DeclarativeUI::SmartComponent* GetParentSmartComponent() const { return mParent; }

private:
    DeclarativeUI::SmartComponent mTransparentPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
