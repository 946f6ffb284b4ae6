// The engine library's only export: a new factory per call, owned by the caller.
#include "soundengine/src/OrganProcessorFactory.h"

#include <new>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) Tessoly::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new (std::nothrow) Tessoly::Processor::OrganProcessorFactory;
}

// Keep the signature in step with the interface's typedef.
static_assert(std::is_same<decltype(&GetProcessorFactory), Tessoly::Processor::GetProcessorFactoryFunc>::value,
              "GetProcessorFactory signature");
