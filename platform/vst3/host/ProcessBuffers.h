#pragma once
// The audio buses of a hosted component as a process call needs them. Built off the audio
// thread from the component's bus list; on the audio thread output channels are pointed at the
// device's buffers, and every channel the device lacks gets a scratch buffer of its own, so
// binding a block allocates nothing and a plug-in never writes through a missing pointer.
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <vector>

namespace Tessoly::Vst3::Host {

class ProcessBuffers {
public:
    // Reads the component's audio buses; false (nothing bound) for a null component or a bad block size.
    bool Build(Steinberg::Vst::IComponent* component, Steinberg::int32 maxBlock);
    void Reset();
    bool IsBuilt() const { return mMaxBlock > 0; }
    Steinberg::int32 MaxBlock() const { return mMaxBlock; }

    // Audio thread. Device channel c serves output channel c in bus order while c < numDevice;
    // input channels read silence. False for a block larger than the maximum (nothing bound).
    bool Bind(float* const* device, Steinberg::int32 numDevice, Steinberg::int32 numSamples);

    Steinberg::int32 NumInputs() const { return static_cast<Steinberg::int32>(mInputs.size()); }
    Steinberg::int32 NumOutputs() const { return static_cast<Steinberg::int32>(mOutputs.size()); }
    Steinberg::Vst::AudioBusBuffers* Inputs() { return mInputs.empty() ? nullptr : mInputs.data(); }
    Steinberg::Vst::AudioBusBuffers* Outputs() { return mOutputs.empty() ? nullptr : mOutputs.data(); }

private:
    void BuildDirection(Steinberg::Vst::IComponent* component, Steinberg::Vst::BusDirection dir,
                        std::vector<Steinberg::Vst::AudioBusBuffers>& buses, std::vector<Steinberg::int32>& firsts);

    Steinberg::int32 mMaxBlock = 0;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputs;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputs;
    // Index of each bus's first pointer in mPointers.
    std::vector<Steinberg::int32> mInputFirst;
    std::vector<Steinberg::int32> mOutputFirst;
    std::vector<float*> mPointers;
    // One scratch channel of mMaxBlock samples per pointer.
    std::vector<float> mScratch;
};

} // namespace Tessoly::Vst3::Host
