#include "wrapperlib/src/Preset/PresetManager.h"

#include "wrapperlib/src/Preset/PresetParamWrapper.h"

namespace Tessoly::WrapperLib {

PresetManager::PresetManager(IParametersModifier* parameters)
{
    mPresetParamWrapper = std::make_unique<PresetParamWrapper>(parameters, this);
}

PresetManager::~PresetManager() { mPresetParamWrapper.reset(); }

PresetParamWrapper* PresetManager::GetWrapper() const
{
    return static_cast<PresetParamWrapper*>(mPresetParamWrapper.get());
}

} // namespace Tessoly::WrapperLib
