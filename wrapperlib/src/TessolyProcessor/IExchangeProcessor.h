#pragma once
// The audio processor as the exchange sees it: its values, and the way to the controller.
#include "wrapperlib/src/Params/IParametersModifier.h"

namespace Tessoly {
namespace WrapperLib {

class IExchangeProcessor : public IParametersModifier {
public:
    // Sends one internal value to the controller as a "setInternalParam" message. Called
    // from the exchange's working thread.
    virtual bool SendMessageToController(const void* data, uint32_t size, uint32_t id) = 0;
    // Called at the end of every pass of the exchange's working thread, for the processor's
    // own reports to the controller.
    virtual void OnWorkingPass() {}

protected:
    ~IExchangeProcessor() = default;
};

} // namespace WrapperLib
} // namespace Tessoly
