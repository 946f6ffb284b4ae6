/*
 * Lays out every audio channel of a component in one pointer table, input buses first and output
 * buses after them, with one block of scratch samples per table slot. Build does the sizing and
 * allocating; Bind then rewrites table entries, silence flags and input samples without
 * allocating. The bus structs hold addresses into the table, so it must keep its size from one
 * Build to the next.
 */
#include "platform/vst3/host/ProcessBuffers.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst3::Host {

void ProcessBuffers::Reset()
{
    mMaxBlock = 0;
    mInputs.clear();
    mOutputs.clear();
    mInputFirst.clear();
    mOutputFirst.clear();
    mPointers.clear();
    mScratch.clear();
}

void ProcessBuffers::BuildDirection(IComponent* component, BusDirection dir, std::vector<AudioBusBuffers>& buses,
                                    std::vector<int32>& firsts)
{
    const int32 count = component->getBusCount(kAudio, dir);
    for (int32 b = 0; b < count; ++b) {
        BusInfo info{};
        // A bus whose info cannot be read still gets an entry, with zero channels, so bus indexes
        // keep matching the component's own.
        const int32 channels = component->getBusInfo(kAudio, dir, b, info) == kResultOk ? info.channelCount : 0;
        AudioBusBuffers bus{};
        bus.numChannels = channels > 0 ? channels : 0;
        buses.push_back(bus);
        // An index is kept, not an address, because a later resize may move the table. Two stereo
        // inputs and one stereo output give first slots 0, 2 and 4.
        firsts.push_back(static_cast<int32>(mPointers.size()));
        mPointers.resize(mPointers.size() + static_cast<size_t>(bus.numChannels), nullptr);
    }
}

bool ProcessBuffers::Build(IComponent* component, int32 maxBlock)
{
    Reset();
    if (component == nullptr || maxBlock <= 0)
        return false;
    BuildDirection(component, kInput, mInputs, mInputFirst);
    BuildDirection(component, kOutput, mOutputs, mOutputFirst);
    // Six slots at a maximum of 512 samples need 3072 floats; slot 4 then starts at sample 2048.
    mScratch.assign(mPointers.size() * static_cast<size_t>(maxBlock), 0.f);
    for (size_t i = 0; i < mPointers.size(); ++i)
        mPointers[i] = mScratch.data() + i * static_cast<size_t>(maxBlock);
    // The pointer array no longer moves: the buses may point into it.
    for (size_t b = 0; b < mInputs.size(); ++b)
        mInputs[b].channelBuffers32 = mInputs[b].numChannels > 0 ? mPointers.data() + mInputFirst[b] : nullptr;
    for (size_t b = 0; b < mOutputs.size(); ++b)
        mOutputs[b].channelBuffers32 = mOutputs[b].numChannels > 0 ? mPointers.data() + mOutputFirst[b] : nullptr;
    // Set last: until then the zero left by Reset makes IsBuilt report false and Bind refuse.
    mMaxBlock = maxBlock;
    return true;
}

bool ProcessBuffers::Bind(float* const* device, int32 numDevice, int32 numSamples)
{
    if (mMaxBlock <= 0 || numSamples < 0 || numSamples > mMaxBlock)
        return false;
    const size_t block = static_cast<size_t>(mMaxBlock);
    for (size_t b = 0; b < mInputs.size(); ++b) {
        mInputs[b].silenceFlags = 0;
        for (int32 k = 0; k < mInputs[b].numChannels; ++k) {
            const size_t slot = static_cast<size_t>(mInputFirst[b] + k);
            mPointers[slot] = mScratch.data() + slot * block;
            std::memset(mPointers[slot], 0, sizeof(float) * static_cast<size_t>(numSamples));
        }
    }
    // Counts channels across all output buses. With two stereo buses and three device channels,
    // the second channel of the second bus falls back to scratch.
    int32 c = 0;
    for (size_t b = 0; b < mOutputs.size(); ++b) {
        mOutputs[b].silenceFlags = 0;
        for (int32 k = 0; k < mOutputs[b].numChannels; ++k, ++c) {
            const size_t slot = static_cast<size_t>(mOutputFirst[b] + k);
            float* own = mScratch.data() + slot * block;
            mPointers[slot] = (device != nullptr && c < numDevice && device[c] != nullptr) ? device[c] : own;
        }
    }
    return true;
}

} // namespace Tessoly::Vst3::Host
