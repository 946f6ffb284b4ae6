#pragma once
// A VST3 class factory: holds the factory information and a table of registered classes,
// and creates instances through each class's create function.
#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Tessoly::Vst3 {

class PluginFactory : public Steinberg::IPluginFactory3 {
public:
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory();

    // Adds a class; false when a class with the same id is already registered.
    bool RegisterClass(const Steinberg::PClassInfo2& info, CreateFunction create, void* context = nullptr);

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    struct ClassEntry {
        Steinberg::PClassInfo2 info;
        CreateFunction create;
        void* context;
    };

    Steinberg::PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    Steinberg::FUnknown* mHostContext = nullptr;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

} // namespace Tessoly::Vst3
