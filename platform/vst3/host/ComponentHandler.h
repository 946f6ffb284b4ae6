#pragma once
// Host-side component handler that records every call: edits with their values, restart
// requests with their flags. Thread-safe, so a test may read it while the plug-in calls it.
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <mutex>
#include <vector>

namespace Tessoly::Vst3::Host {

class ComponentHandler : public Steinberg::Vst::IComponentHandler {
public:
    struct Edit {
        enum class Kind { kBegin, kPerform, kEnd } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    virtual ~ComponentHandler() = default;

    std::vector<Edit> Edits() const;
    std::vector<Steinberg::int32> Restarts() const;
    size_t CountPerformEdits() const;
    void Clear();

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by the test; reference counting is a no-op.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    mutable std::mutex mMutex;
    std::vector<Edit> mEdits;
    std::vector<Steinberg::int32> mRestarts;
};

} // namespace Tessoly::Vst3::Host
