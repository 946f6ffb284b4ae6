#pragma once
// The plug-in's preset manager: the generic manager with a bridge over the parameters of the
// controller or of the processor.
#include "jucetessolylib/src/Preset/IPresetManager.h"

namespace Tessoly::WrapperLib {

class IParametersModifier;
class PresetParamWrapper;

class PresetManager : public JuceTessolyLib::IPresetManager {
public:
    explicit PresetManager(IParametersModifier* parameters);
    ~PresetManager() override;

    PresetParamWrapper* GetWrapper() const;
};

} // namespace Tessoly::WrapperLib
