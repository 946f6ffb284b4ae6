#pragma once
// Creates, initialises, terminates and releases the hosted class: the component (the audio
// processor) and its edit controller, which may be the component itself.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Tessoly::Standalone {

class Vst3PluginLoader {
public:
    // Stores its arguments and creates nothing; the factory and the context stay the caller's.
    Vst3PluginLoader(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& info,
                     Steinberg::FUnknown* hostContext);
    virtual ~Vst3PluginLoader();
    Vst3PluginLoader(const Vst3PluginLoader&) = delete;
    Vst3PluginLoader& operator=(const Vst3PluginLoader&) = delete;

    // Creates both instances on the first call. Null unless both exist and both initialised.
    Steinberg::Vst::IComponent* getComponent();
    Steinberg::Vst::IEditController* getController();
    // True when the component and the controller were created and every initialize succeeded;
    // what was created stays until releaseInstances.
    bool createInstances();
    // Terminates what was initialised and releases every reference taken, each exactly once.
    void releaseInstances();

    bool ControllerIsComponent() const { return mControllerIsComponent; }

private:
    Steinberg::IPluginFactory* mFactory;
    Steinberg::PClassInfo mClassInfo;
    Steinberg::FUnknown* mHostContext;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    bool mControllerIsComponent = false;
    bool mComponentInitialised = false;
    bool mControllerInitialised = false;
    bool mCreated = false;
    bool mUsable = false;
};

} // namespace Tessoly::Standalone
