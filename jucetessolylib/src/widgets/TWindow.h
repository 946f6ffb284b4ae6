#pragma once
// A top-level panel drawn as a window: a title bar 26 pixels high with its title and a close
// button at its right end. It cannot be dragged.
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/TTopLevelComponent.h"

#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

class TWindow : public TTopLevelComponent {
public:
    static constexpr int kTitleBarHeight = 26;
    static constexpr float kTitleLineThickness = 0.5f;

    TWindow(const std::string& name, const std::string& title);
    ~TWindow() override;

    // Factory of the layout tag "window"; "window-title" is required (Tessoly::CException).
    static std::unique_ptr<TWindow> CreateFromXML(const XmlNode* node, const std::string& name);

    const std::string& GetTitle() const { return mTitle; }
    Button& GetCloseButton() { return mCloseButton; }

    void paint(juce::Graphics& g) override;
    // Also places the close button at the right end of the title bar.
    void InitAfterChildrenBuilt() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

private:
    std::string mTitle;
    Button mCloseButton;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
