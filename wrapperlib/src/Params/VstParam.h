#pragma once
// A live host-visible parameter: the SDK parameter the host shows and automates, with the
// value mapping of its descriptor for plain values and value texts.
#include "wrapperlib/src/Params/BaseParameter.h"

#include "basictools/math/MappingTools.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Tessoly {
namespace WrapperLib {

class VstParam : public Steinberg::Vst::Parameter, public BaseParameter {
public:
    VstParam(const uint32_t& id, bool discrete, const std::string& name, const std::string& unitName,
             float defaultValue, int32_t hostFlags, const std::vector<std::string>& itemTexts, int32_t vstUnitId,
             const MappingTools::Mapping& mapping);
    ~VstParam() override;

    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    const ParamValue* GetValue() override;
    void SetHostValue(const ParamValue& value, int32_t notifyType) override;

private:
    int32_t ItemCount() const { return static_cast<int32_t>(mItemTexts.size()); }

    MappingTools::Mapping mMapping;
};

} // namespace WrapperLib
} // namespace Tessoly
