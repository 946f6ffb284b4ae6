#pragma once
// The plug-in's preset manager: the preset model's store with a bridge over the parameters of
// the controller or of the processor.
#include "jucetessolylib/src/Preset/PresetStore.h"

namespace Tessoly::WrapperLib {

class IParametersModifier;
class PresetParamWrapper;

class PresetManager : public JuceTessolyLib::PresetStore {
public:
    explicit PresetManager(IParametersModifier* parameters);
    ~PresetManager() override;

    PresetParamWrapper* GetWrapper() const;
};

} // namespace Tessoly::WrapperLib
