#pragma once
// The root that the layout builder fills and sizes: everything the layout description
// describes lives below it. A mouse button already held when the editor appears belongs to a
// press made elsewhere (the host's click that opened it): until it is released a shield over
// the editor takes the pointer's events, so no control is pressed or dragged by it.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <memory>

namespace Tessoly {
namespace WrapperLib {
class IParamManager;
}
namespace JucedWrapperLib {

class ParamMidiAssignDialog;

class JucedViewComponent : public JuceTessolyLib::DeclarativeUI::SmartComponent {
public:
    static constexpr const char* kName = "JUCE_VIEW_COMPONENT";

    explicit JucedViewComponent(WrapperLib::IParamManager* paramManager);
    ~JucedViewComponent() override;

    WrapperLib::IParamManager* GetParamManager() const { return mParamManager; }

    // The MIDI-learn panel: a hidden child on top of everything, made once.
    void CreateMidiAssignDialog();
    // Null (logged) before CreateMidiAssignDialog.
    ParamMidiAssignDialog* GetMidiAssignDialog() const;

    // Whether the controls are kept from a button held since before the editor appeared.
    bool IsHoldingAnEarlierPress() const { return mHoldingEarlierPress; }

    // The editor appears: put into a window (on the desktop or in the host's), or made visible.
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void resized() override;

private:
    class PressShield;
    void HoldEarlierPress(bool hold);
    void Appeared();

    WrapperLib::IParamManager* mParamManager;
    std::unique_ptr<ParamMidiAssignDialog> mMidiAssignDialog;
    std::unique_ptr<PressShield> mShield;
    bool mHoldingEarlierPress = false;
    bool mInWindow = false;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
