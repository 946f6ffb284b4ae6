#pragma once
// Host parameter changes of a block without samples, held on the audio thread and handed to
// the next real block at sample offset 0, ahead of that block's own changes. Storage is made
// once; holding and presenting allocate nothing.
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class HeldParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
    // Room for ids 0 .. idCount - 1.
    void Reset(uint32_t idCount);

    // Keeps the last point of every queue of changes (later holds overwrite earlier ones).
    void Hold(Steinberg::Vst::IParameterChanges* changes);
    bool IsEmpty() const { return mCount == 0; }

    // The held values followed by the queues of `changes`; forgets the held ones on Clear().
    Steinberg::Vst::IParameterChanges* Present(Steinberg::Vst::IParameterChanges* changes);
    void Clear();

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Point : public Steinberg::Vst::IParamValueQueue {
    public:
        Steinberg::Vst::ParamID mId = 0;
        double mValue = 0.0;
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    std::vector<Point> mPoints;     // held values, mCount of them in use
    std::vector<int32_t> mSlotOfId; // id -> position in mPoints, -1 when not held
    int32_t mCount = 0;
    Steinberg::Vst::IParameterChanges* mHost = nullptr;
};

} // namespace WrapperLib
} // namespace Tessoly
