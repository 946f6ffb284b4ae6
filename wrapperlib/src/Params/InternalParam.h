#pragma once
// A live internal parameter of the edit controller: a value only the plug-in's own parts see.
#include "wrapperlib/src/Params/BaseParameter.h"

namespace Tessoly {
namespace WrapperLib {

class InternalParam : public BaseParameter {
public:
    InternalParam(const uint32_t& id, bool discrete, const std::string& name, const ParamValue& initial,
                  const std::vector<std::string>& itemTexts);

    const ParamValue* GetValue() override { return &mValue; }
    void SetHostValue(const ParamValue&, int32_t) override {}
    virtual const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

} // namespace WrapperLib
} // namespace Tessoly
