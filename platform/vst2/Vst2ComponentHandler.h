#pragma once
// The component handler a wrapped controller reports its edits and restart requests to; it
// passes them on to its listener (the adapter) and never lets an exception back into the
// controller.
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>

namespace Tessoly::Vst2 {

class Vst2ComponentHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2 {
public:
    class Listener {
    public:
        virtual void OnBeginEdit(Steinberg::Vst::ParamID id) = 0;
        virtual void OnPerformEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) = 0;
        virtual void OnEndEdit(Steinberg::Vst::ParamID id) = 0;
        virtual void OnRestart(Steinberg::int32 flags) = 0;

    protected:
        ~Listener() = default;
    };

    explicit Vst2ComponentHandler(Listener* listener) : mListener(listener) {}
    virtual ~Vst2ComponentHandler() = default;

    // After this, calls are answered without reaching the listener.
    void Detach() { mListener.store(nullptr); }

    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IComponentHandler2
    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    std::atomic<Listener*> mListener;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

} // namespace Tessoly::Vst2
