/*
 * Declares an SDK edit controller that also offers IMidiMapping, through which a host learns which
 * hidden parameter a MIDI controller moves.
 */
#pragma once
// The test plug-in's controller: see TestPlugin.h.
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Tessoly::TestPlugin {

class TestPluginController : public Steinberg::Vst::EditControllerEx1, public Steinberg::Vst::IMidiMapping {
public:
    TestPluginController();
    ~TestPluginController() override;
    // Has the form of a factory's creation function and is registered as one; the argument is not
    // used.
    static Steinberg::FUnknown* Create(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    // Takes the component's state, whereas setState and getState below deal with the controller's
    // own.
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // Overridden to record values and to pass a moved volume helper on to the gain.
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                        Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IMidiMapping: controller 7 of each channel, and pitch bend of channel 0, go to hidden helpers.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber number,
                                                              Steinberg::Vst::ParamID& id) override;

    // The DEF_INTERFACE entry makes queryInterface answer for IMidiMapping, and other ids go on to
    // the base class. REFCOUNT_METHODS sends the reference calls of both bases to one count.
    OBJ_METHODS(TestPluginController, EditControllerEx1)
    DEFINE_INTERFACES
    DEF_INTERFACE(IMidiMapping)
    END_DEFINE_INTERFACES(EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)

private:
    // Set by setState and written out unchanged by getState; 0 until a state has been loaded.
    Steinberg::int32 mStateLoads = 0; // what the controller's own state carries
};

} // namespace Tessoly::TestPlugin
