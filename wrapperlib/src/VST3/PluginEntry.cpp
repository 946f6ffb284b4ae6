/*
 * Builds the VST3 class factory and shares it between requests through a global pointer guarded by
 * a mutex. The first request fills the class descriptions, registers processor and controller with
 * their create functions and stores the pointer. Later requests add a reference to the same
 * object. When the factory is destroyed it clears the pointer, and the next request builds a new
 * one.
 */
#include "wrapperlib/src/VST3/PluginEntry.h"

#include "basictools/CLog.h"
#include "platform/vst3/PluginFactory.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseProcessor.h"
#include "wrapperlib/src/VST3/PluginIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstring>
#include <mutex>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

// Copies at most N - 1 characters, so the last byte stays zero: a 64-byte field keeps 63
// characters and its terminator.
template <size_t N>
void CopyText(char8 (&target)[N], const char* text)
{
    std::memset(target, 0, N);
    std::strncpy(target, text, N - 1);
}

// A factory that clears the process-wide pointer when its last reference goes.
class ZemPluginFactory;
std::mutex gFactoryMutex;
ZemPluginFactory* gFactory = nullptr;

class ZemPluginFactory : public Vst3::PluginFactory {
public:
    using Vst3::PluginFactory::PluginFactory;
    // Takes gFactoryMutex, which is not recursive, so the last reference must not be released
    // while that lock is held.
    ~ZemPluginFactory() override
    {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        if (gFactory == this)
            gFactory = nullptr;
    }
};

// Built at most once per process, even when the factory itself is made again.
const PFactoryInfo& FactoryInfo()
{
    // A function-local static is initialised once, even when several threads arrive together.
    static const PFactoryInfo info = [] {
        PFactoryInfo i; // zero-filled by its constructor
        CopyText(i.vendor, kVendor);
        CopyText(i.url, kVendorUrl);
        CopyText(i.email, kVendorEmail);
        i.flags = PFactoryInfo::kUnicode;
        return i;
    }();
    return info;
}

PClassInfo2 MakeClassInfo(const FUID& id, const char* category, int32 flags, const char* subCategories)
{
    PClassInfo2 info; // zero-filled by its constructor
    id.toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    CopyText(info.category, category);
    CopyText(info.name, kPlugInName);
    info.classFlags = static_cast<uint32>(flags);
    CopyText(info.subCategories, subCategories);
    CopyText(info.version, kPlugInVersion);
    CopyText(info.sdkVersion, kSdkVersion);
    return info;
}

const PClassInfo2& ProcessorClassInfo()
{
    static const PClassInfo2 info =
        MakeClassInfo(ProcessorUID(), kVstAudioEffectClass, Vst::kDistributable, kProcessorSubCategories);
    return info;
}

const PClassInfo2& ControllerClassInfo()
{
    // The controller carries no class flags and no subcategories.
    static const PClassInfo2 info = MakeClassInfo(ControllerUID(), kVstComponentControllerClass, 0, "");
    return info;
}

} // namespace

IPluginFactory* GetOrCreatePluginFactory()
{
    try {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        if (gFactory != nullptr) {
            gFactory->addRef();
            return gFactory;
        }
        // The new factory's initial reference goes to the caller, so addRef is called just for an
        // existing one.
        auto* factory = new ZemPluginFactory(FactoryInfo());
        factory->RegisterClass(ProcessorClassInfo(), &BaseProcessor::createInstance);
        factory->RegisterClass(ControllerClassInfo(), &BaseController::createInstance);
        // Published after both registrations, so an exception on the way leaves no half-filled
        // factory behind the pointer.
        gFactory = factory;
        return factory;
    } catch (...) {
        // Exceptions end here, and the caller sees a failed build as null.
        return nullptr;
    }
}

} // namespace WrapperLib
} // namespace Tessoly
