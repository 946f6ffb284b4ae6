#pragma once
// The root that the layout builder fills and sizes: everything the layout description
// describes lives below it.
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

private:
    WrapperLib::IParamManager* mParamManager;
    std::unique_ptr<ParamMidiAssignDialog> mMidiAssignDialog;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
