#pragma once
// The editor's link between one widget and one parameter: the widget reads the parameter's
// value, texts and description through it and writes user edits back inside an edit gesture.
// Implemented by the editor assembly; deleting a controller ends its binding.
#include "basictools/math/MappingTools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace juce {
class Graphics;
}

namespace Tessoly::JuceTessolyLib {

class IParameterController {
public:
    explicit IParameterController(uint32_t paramId) : mParamId(paramId) {}
    IParameterController(const IParameterController&) = delete;
    IParameterController& operator=(const IParameterController&) = delete;
    virtual ~IParameterController() = default;

    // The normalised value 0..1 of a host parameter.
    virtual float GetValue() const = 0;
    // The current value's bytes: a data parameter's block, else the four bytes of the float.
    virtual std::string GetValueBytes() const = 0;
    // The parameter exists: its name is not empty.
    virtual bool HasName() const = 0;
    // A discrete parameter: it has an item list.
    virtual bool HasItems() const = 0;
    virtual int32_t GetItemCount() const = 0;
    virtual bool IsResetable() const = 0;
    // Normalised.
    virtual float GetResetValue() const = 0;
    virtual std::string GetName() const = 0;
    // The item text of a discrete parameter; else the widget's value text, then a blank and the
    // unit when it has one.
    virtual std::string GetValueText() const = 0;
    virtual std::string GetUnitText() const = 0;
    virtual std::vector<std::string> GetItemTexts() const = 0;
    virtual MappingTools::Mapping GetMapping() const = 0;
    virtual bool IsDataParam() const = 0;
    virtual int32_t GetDataSize() const = 0;
    // Open and close the host's edit gesture of the parameter.
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    // On a press: with the right button the MIDI assignment is removed, else the parameter is
    // selected for MIDI learning (only in MIDI-learn mode).
    virtual bool SelectForMidiLearn(bool rightButton) = 0;
    // True while MIDI learn takes the widget's presses: a press then only selects the parameter
    // (SelectForMidiLearn) and the widget writes nothing.
    virtual bool LearnsOnPress() const { return false; }
    // In MIDI-learn mode draws the selection frame and sets the tint colour; true when the
    // widget must tint itself with the context's current colour.
    virtual bool PaintMidiOverlay(juce::Graphics& g) = 0;
    // With notify the widget is refreshed at once, on the calling thread.
    virtual void SetValueFromGui(float value, bool notify) = 0;
    virtual void SetDataFromGui(const std::string& bytes, bool notify) = 0;

    uint32_t GetParamId() const { return mParamId; }

private:
    uint32_t mParamId;
};

} // namespace Tessoly::JuceTessolyLib
