#pragma once
// One complete edit of a widget's parameter: the host's gesture begins with this object and
// ends with it, also when an exception unwinds through the write, so begin and end always
// balance. When the widget (which owns its controllers) was deleted meanwhile, there is no
// controller left to end anything.
#include "jucetessolylib/src/DeclarativeUI/IParameterController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tessoly {
namespace JuceTessolyLib {

class EditGesture {
public:
    EditGesture(juce::Component& widget, IParameterController& controller) : mWidget(&widget), mController(controller)
    {
        mController.BeginEdit();
    }
    ~EditGesture()
    {
        if (mWidget != nullptr)
            mController.EndEdit();
    }
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

    bool WidgetAlive() const { return mWidget != nullptr; }

private:
    juce::Component::SafePointer<juce::Component> mWidget;
    IParameterController& mController;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
