#pragma once
// The about box: a top-level panel whose content the layout gives; it fills in the version and
// build texts of its children named after it, and closes on a click anywhere beside it.
#include "jucetessolylib/src/widgets/TTopLevelComponent.h"

#include <string>
#include <utility>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class AboutPanel : public TTopLevelComponent {
public:
    explicit AboutPanel(const std::string& name);
    ~AboutPanel() override;

    // Child name suffix -> text, fixed when the module is built: "_Version", "_Build" (source
    // revision), "_BuildArch" (bits) and "_BuildTime".
    static std::vector<std::pair<std::string, std::string>> BuildTexts();

    void InitAfterChildrenBuilt() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
