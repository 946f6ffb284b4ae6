#pragma once
// Host-side parameter change lists for a process call: fixed capacity, reused block after
// block, so filling them on the audio thread allocates nothing.
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace Tessoly::Vst3::Host {

class ParameterValueQueue : public Steinberg::Vst::IParamValueQueue {
public:
    explicit ParameterValueQueue(Steinberg::int32 maxPoints = 64);

    void SetParameterId(Steinberg::Vst::ParamID id) { mId = id; }
    void Clear() { mCount = 0; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    // Owned by ParameterChanges; reference counting is a no-op.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
    std::vector<Point> mPoints;
    Steinberg::int32 mCount = 0;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
    explicit ParameterChanges(Steinberg::int32 maxQueues = 256, Steinberg::int32 maxPointsPerQueue = 64);
    virtual ~ParameterChanges() = default;

    void Clear();
    // Host convenience: adds one point to the queue of id (creating the queue); false when full.
    bool AddChange(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<ParameterValueQueue> mQueues;
    Steinberg::int32 mCount = 0;
};

} // namespace Tessoly::Vst3::Host
