// Whether the engine takes its AVX2 paths: the processor has them and they are allowed. Both
// paths give the same samples; tests turn the wide ones off to compare.
#pragma once

namespace Tessoly {
namespace Processor {
namespace VectorWidth {

bool Wide();
void AllowWide(bool allowed);

} // namespace VectorWidth
} // namespace Processor
} // namespace Tessoly
