/*
 * Brings the slots of a new exchange to a known start state. The "Any" flags and the carry count
 * need nothing here because the header initializes them.
 */
#include "wrapperlib/src/TessolyProcessor/EngineExchange.h"

#include <cstring>

namespace Tessoly {
namespace WrapperLib {

EngineExchange::EngineExchange()
{
    for (auto& p : mParamIn)
        p = Processor::ParameterPacket{Processor::kNoParameter, 0, 0.f};
    for (auto& m : mMessageIn)
        m = Processor::ProcessorMessage{Processor::kNoParameter, 0, nullptr};
    for (auto& m : mMessageOut)
        m = Processor::ProcessorMessage{Processor::kNoParameter, 0, nullptr};
    std::memset(mMidiIn, 0, sizeof(mMidiIn));
    std::memset(mMidiOut, 0, sizeof(mMidiOut));
    // Before C++20 a default-constructed atomic holds an indeterminate value, so these arrays need
    // an explicit store per element.
    for (uint32_t i = 0; i < kPendingIndexes; ++i) {
        mPendingValue[i].store(0.f);
        mPendingFlag[i].store(false);
        mPendingMessage[i].store(nullptr);
        mOutputPendingValue[i].store(0.f);
        mOutputPendingFlag[i].store(false);
        mCarryValue[i] = 0.f;
        mCarryFlag[i] = false;
        mCarryIndexes[i] = 0;
    }
}

} // namespace WrapperLib
} // namespace Tessoly
