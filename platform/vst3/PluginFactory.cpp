/*
 * Answers a host's class queries from a table and creates objects through the registered
 * functions. Registration comes first: the position in the table is the index the host enumerates
 * by, while creation looks a class up by its id. The factory counts its own references and deletes
 * itself at zero, giving back the host context it held.
 */
#include "platform/vst3/PluginFactory.h"

#include <cstring>

using namespace Steinberg;

namespace Tessoly::Vst3 {

PluginFactory::PluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

// Gives back the reference that setHostContext took.
PluginFactory::~PluginFactory()
{
    if (mHostContext)
        mHostContext->release();
}

bool PluginFactory::RegisterClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    if (!create)
        return false;
    // Ids must be unique because createInstance stops at the first match, so a second entry with
    // the same id could never be created.
    for (const auto& entry : mClasses)
        if (std::memcmp(entry.info.cid, info.cid, sizeof(TUID)) == 0)
            return false;
    mClasses.push_back({info, create, context});
    return true;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    // The smaller, older struct is filled field by field from the stored PClassInfo2; its extra
    // fields, such as vendor and version, are left out.
    const PClassInfo2& src = mClasses[static_cast<size_t>(index)].info;
    *info = PClassInfo();
    std::memcpy(info->cid, src.cid, sizeof(TUID));
    info->cardinality = src.cardinality;
    std::memcpy(info->category, src.category, sizeof(info->category));
    std::memcpy(info->name, src.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &mClasses[static_cast<size_t>(index)].info, sizeof(PClassInfo2));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    *info = PClassInfoW();
    // The stored texts are 8-bit; fromAscii widens them to the UTF-16 fields of PClassInfoW.
    info->fromAscii(mClasses[static_cast<size_t>(index)].info);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const auto& entry : mClasses) {
        // `cid` has a string type but points to 16 raw bytes, which may contain zeros, so it is
        // compared by size and not as text.
        if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = nullptr;
        // An exception must not cross into the host, so a throwing create function counts as one
        // that returned null.
        try {
            instance = entry.create(entry.context);
        } catch (...) {
            instance = nullptr;
        }
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // Drops the reference from creation. On success the count goes from 1 to 2 in
        // queryInterface and back to 1, which the caller owns; if the interface is not supported
        // it goes from 1 to 0 and the object is destroyed.
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context)
{
    // The new context is referenced before the old one is released; if both are the same object,
    // the other order could destroy it in between. Null simply clears the held context.
    if (context)
        context->addRef();
    if (mHostContext)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // Each match casts to IPluginFactory3, which inherits the older factory interfaces in a single
    // chain, then adds a reference and returns from the macro.
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() { return ++mRefCount; }

uint32 PLUGIN_API PluginFactory::release()
{
    // The result is kept in a local because the member no longer exists after `delete this`. The
    // count starts at 1, so the creator owns the first reference.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Tessoly::Vst3
