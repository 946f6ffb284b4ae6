#pragma once
// The root that the layout builder fills and sizes: everything the layout description
// describes lives below it.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

namespace Tessoly {
namespace WrapperLib {
class IParamManager;
}
namespace JucedWrapperLib {

class JucedViewComponent : public JuceTessolyLib::DeclarativeUI::SmartComponent {
public:
    static constexpr const char* kName = "JUCE_VIEW_COMPONENT";

    explicit JucedViewComponent(WrapperLib::IParamManager* paramManager);
    ~JucedViewComponent() override;

    WrapperLib::IParamManager* GetParamManager() const { return mParamManager; }

private:
    WrapperLib::IParamManager* mParamManager;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
