#pragma once
// The editor view as the edit controller sees it: a VST3 plug view that also opens and closes
// the MIDI-assign dialog and shows the about panel. The controller never owns a reference to
// it: the host does; at the controller's end the view is only detached.
#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class IBaseView : public Steinberg::IPlugView {
public:
    virtual void OpenMidiAssignDialog(uint32_t paramId, void* context) = 0;
    virtual void CloseMidiAssignDialog() = 0;
    virtual void ViewHook1(int32_t, int32_t, void*) {}
    virtual void ViewHook2(int32_t, int32_t, void*) {}
    virtual void ViewHook3(int32_t, int32_t, void*) {}
    virtual void ShowAboutPanel() = 0;
    // The controller is going away: the view must not call it any more.
    virtual void DetachController() = 0;
};

} // namespace WrapperLib
} // namespace Tessoly
