// The entry points of an AAX plug-in library (compiled into the library itself, so that its
// export map sees them). No exception leaves them.
#include "platform/aax/AAX_Exports.h"

#include "platform/aax/AAX_LiveObjects.h"

AAX_Result ACFStartup(void*) { return AAX_SUCCESS; }
AAX_Result ACFShutdown(void*) { return AAX_SUCCESS; }

AAX_Result ACFRegisterPlugin(void*, AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    try {
        return GetEffectDescriptions(collection);
    } catch (...) {
        return AAX_ERROR_NULL_OBJECT;
    }
}

// Everything is described by ACFRegisterPlugin; instances come from the registered procedures.
AAX_Result ACFRegisterComponent(void*, uint32_t, AAX_ICollection*) { return AAX_SUCCESS; }
AAX_Result ACFGetClassFactory(void*, const AAX_CTypeID*, void** factory)
{
    if (factory != nullptr)
        *factory = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

// 0 when no object of the library is alive any more.
AAX_Result ACFCanUnloadNow(void*) { return AAX_LiveObjectCount() == 0 ? AAX_SUCCESS : 1; }

AAX_Result ACFGetSDKVersion(uint64_t* version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *version = kAAX_StandInSDKVersion;
    return AAX_SUCCESS;
}
