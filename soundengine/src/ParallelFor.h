// Runs independent pieces of a table build on several threads: the caller's thread and a few
// helpers take the next index until none is left, and the call returns when every piece is
// done. The pieces must not depend on each other's results; each writes only its own data, so
// the tables are the same whatever the split. Set-up threads only, never the audio thread.
#pragma once

#include <functional>

namespace Tessoly {
namespace Processor {

// Calls piece(i) once for every i in [0, count). An exception thrown by a piece is thrown again
// here after every thread has finished. Without threads (none can be started) all pieces run
// on the caller's thread.
void ParallelFor(int count, const std::function<void(int)>& piece);

} // namespace Processor
} // namespace Tessoly
