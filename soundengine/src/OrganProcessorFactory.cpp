#include "soundengine/src/OrganProcessorFactory.h"

#include "soundengine/src/OrganProcessor.h"

#include <cstdio>
#include <new>

namespace Tessoly {
namespace Processor {

OrganProcessorFactory::OrganProcessorFactory()
{
    std::snprintf(mVersion, sizeof(mVersion), "%s", "1.0.0");
    std::snprintf(mVendor, sizeof(mVendor), "%s", "Tessoly");
    std::snprintf(mName, sizeof(mName), "%s", "Zem V");
}

// Null on failure: nothing may be thrown across the library boundary.
IProcessor* OrganProcessorFactory::CreateProcessor()
{
    try {
        return new OrganProcessor;
    } catch (...) {
        return nullptr;
    }
}

} // namespace Processor
} // namespace Tessoly
