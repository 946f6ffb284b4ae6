#pragma once
// Binds one widget to one plug-in parameter: user edits go to the edit controller inside edit
// gestures; every change of the parameter, and of the MIDI-learn state, becomes a message
// posted to JUCE's message thread, where the parameter, the MIDI configuration and the widget
// are read and the widget and its MIDI CC label are updated.
#include "jucetessolylib/src/DeclarativeUI/IParameterController.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Gui/GuiParamController.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Tessoly {
namespace WrapperLib {
class IParamManager;
struct ParameterDescriptor;
} // namespace WrapperLib
namespace JuceTessolyLib::DeclarativeUI {
class IViewControlled;
}
namespace JucedWrapperLib {

// A posted notification; it carries the state it reports, so nothing is shared between the
// notifying thread and the message thread.
class JucedMessage : public juce::Message {
public:
    enum Type : int {
        ValueChanged = 0,
        MidiLabelTextChanged = 1,
        MidiSelectionChanged = 2,
        MidiLabelVisibilityChanged = 3,
        // The MIDI configuration changed: read it on the message thread.
        MidiAssignmentChanged = 4,
    };

    explicit JucedMessage(int type, bool flag = false, std::string text = std::string())
        : mType(type), mFlag(flag), mText(std::move(text))
    {}

    const int mType;
    const bool mFlag;
    const std::string mText;
};

// The widget's face of the controller. Its learn selection shares its name with the
// parameter listener's; the two meet here under one operation.
class WidgetParameterController : public JuceTessolyLib::IParameterController {
public:
    using IParameterController::IParameterController;
    bool SelectForMidiLearn(bool rightButton) final { return SelectParameterForMidiLearn(rightButton); }

protected:
    virtual bool SelectParameterForMidiLearn(bool rightButton) = 0;
};

class JucedGuiParamController final : public WrapperLib::GuiParamController,
                                      public WidgetParameterController,
                                      public juce::MessageListener,
                                      private juce::ComponentListener {
public:
    static constexpr const char* kLabelName = "MidiCCLabel";
    static constexpr float kLabelFontHeight = 10.0f;
    static constexpr int kLabelHeight = 15;

    // Throws Tessoly::CException for an id without a parameter: nothing is registered then.
    JucedGuiParamController(WrapperLib::IParamManager* manager, uint32_t paramId,
                            JuceTessolyLib::DeclarativeUI::SmartComponent* widget,
                            JuceTessolyLib::DeclarativeUI::IViewControlled* view);
    ~JucedGuiParamController() override;

    // ---- IParameterController ----
    float GetValue() const override;
    std::string GetValueBytes() const override;
    bool HasName() const override;
    bool HasItems() const override;
    int32_t GetItemCount() const override;
    bool IsResetable() const override;
    float GetResetValue() const override;
    std::string GetName() const override;
    std::string GetValueText() const override;
    std::string GetUnitText() const override;
    std::vector<std::string> GetItemTexts() const override;
    MappingTools::Mapping GetMapping() const override;
    bool IsDataParam() const override;
    int32_t GetDataSize() const override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool PaintMidiOverlay(juce::Graphics& g) override;
    // In learn mode, for a parameter that can be learnt.
    bool LearnsOnPress() const override;
    void SetValueFromGui(float value, bool notify) override;
    void SetDataFromGui(const std::string& bytes, bool notify) override;

    using GuiParamController::GetParamId;

    // ---- GuiParamController ----
    void OnParamChanged(uint32_t id, const WrapperLib::ParamValue* value, int32_t notifyType) override;
    void ValueChanged(const WrapperLib::ParamValue& value) override;
    void SetMidiLearnMode(bool on) override;
    void SetSelectedForMidiLearn(bool selected) override;
    void SetMidiAssignment(int32_t controller, int32_t channel, bool assigned) override;
    void MidiAssignmentChanged() override;

    // ---- juce::MessageListener ----
    void handleMessage(const juce::Message& message) override;

    // What the message thread last applied (for tests).
    const std::string& GetLabelText() const { return mLabelText; }
    bool IsMidiLearnModeOn() const { return mMidiLearnMode; }
    bool IsSelectedForMidiLearn() const { return mSelected; }
    const juce::Component& GetLabel() const { return mLabel; }

    // The label text of an assignment: controller number and channel (from 1) in brackets.
    static std::string AssignmentText(int32_t controller, int32_t channel, bool assigned);

protected:
    bool SelectParameterForMidiLearn(bool rightButton) override;

private:
    // The label follows the widget's size.
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void LayOutLabel();
    void ShowLabelText(const std::string& text, bool assigned);
    void Post(int type, bool flag = false, std::string text = std::string());
    static uint32_t CheckedId(uint32_t paramId);
    void SetValue(const WrapperLib::ParamValue& value, bool notify);
    bool IsWidgetEnabled() const;

    JuceTessolyLib::DeclarativeUI::SmartComponent* mWidget;
    JuceTessolyLib::DeclarativeUI::IViewControlled* mView;
    const WrapperLib::ParameterDescriptor& mDescriptor;
    JuceTessolyLib::DeclarativeUI::SmartComponent mLabel;
    // Message-thread state: written by handleMessage only.
    bool mSelected = false;
    int32_t mMidiController = -1;
    bool mMidiLearnMode = false;
    std::string mLabelText;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
