/*
 * Creates the bridge to the parameters, hands its ownership to the base store, and gives it back
 * in its concrete type.
 */
#include "wrapperlib/src/Preset/PresetManager.h"

#include "wrapperlib/src/Preset/PresetParamWrapper.h"

namespace Tessoly::WrapperLib {

PresetManager::PresetManager(IParametersModifier* parameters)
{
    SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(parameters, this));
}

// The bridge was given a pointer to this manager, so it is released before the base class is torn
// down.
PresetManager::~PresetManager() { SetPresetParamWrapper(nullptr); }

PresetParamWrapper* PresetManager::GetWrapper() const
{
    // The unchecked cast relies on the constructor's bridge type; setting another type through the
    // base would break it.
    return static_cast<PresetParamWrapper*>(GetPresetParamWrapper());
}

} // namespace Tessoly::WrapperLib
