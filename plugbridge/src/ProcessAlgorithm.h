#pragma once
// The native process procedure the AAX host calls on its audio thread for every block.
#include "plugbridge/src/AlgorithmContext.h"

namespace Tessoly::Plugbridge {

void Plugbridge_ProcessAlgorithm(void* const inInstancesBegin[], const void* inInstancesEnd);

// Bypass: input channels copied to the outputs of the same index (as many as both sides have),
// every other output zeroed.
void BypassBlock(const AlgorithmContext& context, int32_t samples);
// All outputs zeroed.
void SilenceBlock(const AlgorithmContext& context, int32_t samples);

} // namespace Tessoly::Plugbridge
