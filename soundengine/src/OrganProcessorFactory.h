// The engine library's factory: it names the engine and creates organ processors.
#pragma once

#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

namespace Tessoly {
namespace Processor {

class OrganProcessorFactory : public IProcessorFactory {
public:
    OrganProcessorFactory();
    IProcessor* CreateProcessor() override;
};

} // namespace Processor
} // namespace Tessoly
