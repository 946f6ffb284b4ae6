#pragma once
// Stand-in for the AAX platform: the library entry points an AAX host looks up in a plug-in,
// and the plug-in's own description entry that registration calls. The stand-in hands the
// host's collection straight to GetEffectDescriptions.
#include "platform/aax/AAX_IDescription.h"

#define AAX_EXPORT extern "C" __attribute__((visibility("default")))

AAX_EXPORT AAX_Result ACFStartup(void* host);
AAX_EXPORT AAX_Result ACFShutdown(void* host);
AAX_EXPORT AAX_Result ACFRegisterPlugin(void* host, AAX_ICollection* collection);
AAX_EXPORT AAX_Result ACFRegisterComponent(void* host, uint32_t index, AAX_ICollection* collection);
AAX_EXPORT AAX_Result ACFGetClassFactory(void* host, const AAX_CTypeID* classId, void** factory);
AAX_EXPORT AAX_Result ACFCanUnloadNow(void* host);
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);

// Signatures for hosts that look the entry points up.
using ACFStartupProc = AAX_Result (*)(void*);
using ACFShutdownProc = AAX_Result (*)(void*);
using ACFRegisterPluginProc = AAX_Result (*)(void*, AAX_ICollection*);
using ACFCanUnloadNowProc = AAX_Result (*)(void*);

// The plug-in's description, defined by the plug-in.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// The version the stand-in reports.
constexpr uint64_t kAAX_StandInSDKVersion = 0x0002000000000000ULL;
