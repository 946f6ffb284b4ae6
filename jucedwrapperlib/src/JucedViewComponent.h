#pragma once
// The root that the layout builder fills and sizes: everything the layout description
// describes lives below it. It also keeps the MIDI-learn dialog, on top of the built tree.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Tessoly {
namespace WrapperLib {
class IParamManager;
}
namespace JucedWrapperLib {

class JucedViewComponent : public juce::Component {
public:
    static constexpr const char* kName = "JUCE_VIEW_COMPONENT";

    explicit JucedViewComponent(WrapperLib::IParamManager* paramManager);
    ~JucedViewComponent() override;

    WrapperLib::IParamManager* GetParamManager() const { return mParamManager; }
    // Drops the parameter manager once its controller is gone.
    void ForgetParamManager() { mParamManager = nullptr; }

private:
    WrapperLib::IParamManager* mParamManager;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
