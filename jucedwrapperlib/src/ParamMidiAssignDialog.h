#pragma once
// The MIDI-learn panel of the editor: a small speech bubble beside a widget that shows and
// edits the MIDI controller assignment of the widget's parameter (controller and channel,
// unassign, relative mode, the range the controller sweeps). It follows the learn switch and
// the assignment-changed announcement of the edit controller; whatever thread announces them,
// the panel reads and changes its state only on the message thread.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>

namespace Tessoly {
namespace WrapperLib {
class IMidiAssignmentManager;
class IParamManager;
} // namespace WrapperLib
namespace JuceTessolyLib {
class Button;
}
namespace JucedWrapperLib {

// A notification of one of the two followed parameters, with the value it announced; the
// panel decides on the message thread what it means.
class ParamMidiAssignDialogMessage : public juce::Message {
public:
    enum Type : int32_t {
        Refresh = 0, // the assignment-changed parameter announced mValue
        Hide = 1,    // the learn switch became mValue
    };

    ParamMidiAssignDialogMessage(int32_t type, float value) : mType(type), mValue(value) {}

    const int32_t mType;
    const float mValue;
};

class ParamMidiAssignDialog : public JuceTessolyLib::DeclarativeUI::SmartComponent,
                              public JuceTessolyLib::DeclarativeUI::ISmartComponentListener,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public WrapperLib::IParamListener,
                              public juce::MessageListener {
public:
    static constexpr const char* kName = "Midi_Assignment_Dialog";
    static constexpr const char* kCloseButtonName = "MidiAssignDialog_Quit";
    static constexpr int kWidth = 310;
    static constexpr int kHeight = 120;
    // Between the panel and its widget.
    static constexpr int kGap = 20;
    static constexpr int kBubbleFadeMs = 150;
    static constexpr int kBubbleShowMs = 1000;
    static constexpr int32_t kNoParameter = -1;
    // Stored range values are MIDI values.
    static constexpr float kMidiValueMax = 127.0f;

    explicit ParamMidiAssignDialog(WrapperLib::IParamManager* paramManager);
    ~ParamMidiAssignDialog() override;

    void SetParameter(int32_t paramId) { mShownParameter = paramId; }
    // Rereads the shown parameter's assignment and updates every child.
    void Refresh();
    // Beside `widget`, inside the editor's top-level component; the pointer faces the widget.
    void PlaceNextToComponent(juce::Component* widget);

    int32_t GetShownParameter() const { return mShownParameter; }
    int32_t GetShownController() const { return mShownController; }
    int32_t GetShownChannel() const { return mShownChannel; }
    bool IsPlacedLeft() const { return mPlacedLeft; }
    bool IsPlacedAbove() const { return mPlacedAbove; }

    // The children, for the tests and the look-and-feel.
    juce::Label& GetParameterNameLabel() { return *mParamNameLabel; }
    juce::Label& GetStateLabel() { return *mStateLabel; }
    juce::Label& GetSourceLabel() { return *mSourceLabel; }
    juce::Label& GetMinLabel() { return *mMinLabel; }
    juce::Label& GetMaxLabel() { return *mMaxLabel; }
    juce::TextButton& GetUnassignButton() { return *mUnassignButton; }
    juce::ToggleButton& GetRelativeToggle() { return *mRelativeToggle; }
    juce::Slider& GetMinSlider() { return *mMinSlider; }
    juce::Slider& GetMaxSlider() { return *mMaxSlider; }
    JuceTessolyLib::Button& GetCloseButton() { return *mCloseButton; }
    juce::BubbleMessageComponent& GetBubble() { return mBubble; }

    // The controller text of an assignment ("CC# 7, Ch 1", "Aftertouch", "Pitch-bend"); false
    // for a controller number outside the table.
    static bool SourceText(int32_t controller, int32_t channel, juce::String& text);

    // ---- juce::Component ----
    void paint(juce::Graphics& g) override;
    void resized() override;
    // ---- listeners ----
    void onSmartComponentClicked(JuceTessolyLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    // Any thread: only posts what was announced.
    void OnParamChanged(uint32_t id, const WrapperLib::ParamValue* value, int32_t notifyType) override;
    void handleMessage(const juce::Message& message) override;

private:
    void ShowUnassigned();
    void ShowAssigned();
    void StoreRange(juce::Slider& moved);
    juce::Path Outline() const;
    juce::Path HeaderBand() const;
    void AddLabel(std::unique_ptr<juce::Label>& label, const juce::String& text);

    std::unique_ptr<juce::Label> mTitleLabel;
    std::unique_ptr<JuceTessolyLib::Button> mCloseButton;
    juce::BubbleMessageComponent mBubble;
    std::unique_ptr<juce::Label> mParamNameLabel;
    std::unique_ptr<juce::Label> mLearningLabel;
    std::unique_ptr<juce::Label> mStateLabel;
    std::unique_ptr<juce::Label> mRelativeLabel;
    std::unique_ptr<juce::Label> mSourceLabel;
    std::unique_ptr<juce::Label> mMinLabel;
    std::unique_ptr<juce::Label> mMaxLabel;
    std::unique_ptr<juce::TextButton> mUnassignButton;
    std::unique_ptr<juce::ToggleButton> mRelativeToggle;
    std::unique_ptr<juce::Slider> mMinSlider;
    std::unique_ptr<juce::Slider> mMaxSlider;
    WrapperLib::IParamManager* mParamManager;
    WrapperLib::IMidiAssignmentManager* mMidiManager;
    // Message-thread state.
    int32_t mShownParameter = kNoParameter;
    int32_t mShownController = -1;
    int32_t mShownChannel = -1;
    bool mPlacedLeft = true;
    bool mPlacedAbove = true;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
