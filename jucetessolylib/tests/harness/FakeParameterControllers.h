#pragma once
// A stand-in for the editor's parameter controllers: the generator keeps a small parameter
// model (value, items, reset value, mapping, unit) and one journal of every call its
// controllers receive from widgets, in call order, with values. Changes can be pushed from any
// thread; they reach the bound widgets on the message thread, as the real controllers' posted
// messages do. A value a widget writes reaches the other widgets of that parameter the same way.
#include "jucetessolylib/src/DeclarativeUI/IParameterController.h"
#include "jucetessolylib/src/DeclarativeUI/IParameterControllerGenerator.h"
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

struct FakeParameter {
    std::string name = "Param";
    float value = 0.0f;
    std::vector<std::string> items; // empty: continuous
    bool resetable = true;
    float resetValue = 0.5f;
    MappingTools::Mapping mapping;
    std::string unit;
    bool valid = true; // a parameter without a name is not valid
};

// One call a widget made on a controller.
struct ControllerCall {
    enum class Kind { kBeginEdit, kEndEdit, kSetValueFromGui, kSetDataFromGui, kSelectForMidiLearn, kPaintMidiOverlay };
    Kind kind;
    uint32_t paramId;
    float value = 0.0f; // kSetValueFromGui
    bool flag = false;  // notify, or the right button of kSelectForMidiLearn
    // "Begin", "End", "Set(0.7000)", "Set(0.7000,notify)", "Data(3 bytes)", "Learn(left)",
    // "Learn(right)", "Overlay"; with `withId` prefixed by the id and ':'.
    std::string Text(bool withId = false) const;
};

class FakeParameterControllerGenerator : public DeclarativeUI::IParameterControllerGenerator {
public:
    FakeParameterControllerGenerator();
    ~FakeParameterControllerGenerator() override;

    // Defines (or redefines) parameter `id`; a parameter never defined reads as the defaults.
    void Define(uint32_t id, const FakeParameter& parameter);
    // A continuous parameter at `value`, or a discrete one with `itemCount` items "Item 0" ...
    void DefineContinuous(uint32_t id, float value, const std::string& name = "Param");
    void DefineDiscrete(uint32_t id, int itemCount, float value, const std::string& name = "Choice");
    FakeParameter Get(uint32_t id) const;
    float GetValue(uint32_t id) const;

    // Sets the value from the calling thread, as host automation does, and posts the
    // notification of every bound widget to the message thread. Safe from any thread.
    void PushChange(uint32_t id, float value);
    // PushChange on a thread of its own, joined before returning.
    void PushChangeFromOtherThread(uint32_t id, float value);

    // MIDI-learn mode: PaintMidiOverlay sets `colour` and answers true.
    void SetMidiLearnMode(bool on, juce::Colour colour = juce::Colours::blueviolet.withAlpha(0.5f));

    // The journal. Overlay calls are left out unless asked for (every paint makes one).
    std::vector<ControllerCall> Calls(bool withOverlay = false) const;
    std::vector<std::string> Journal(bool withOverlay = false, bool withId = false) const;
    void ClearJournal();
    // Off: calls are not recorded (benchmarks).
    void SetJournalling(bool on);
    // Gestures still open plus End calls that closed none: 0 when every Begin met its End.
    int OpenGestures() const;
    int LiveControllers() const;

    std::unique_ptr<IParameterController> CreateParameterController(uint32_t paramId,
                                                                    DeclarativeUI::SmartComponent* widget,
                                                                    DeclarativeUI::IViewControlled* view) override;

    struct State; // shared with the controllers and with posted notifications

private:
    std::shared_ptr<State> mState;
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
