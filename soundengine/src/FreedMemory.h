// Handing freed memory back to the system. The allocator keeps freed blocks for later use, and
// after a table set of tens of megabytes is released that would stay resident for nothing.
// Not for the audio thread: it walks the allocator's free lists.
#pragma once

namespace Tessoly {
namespace Processor {

void ReturnFreedMemory();

} // namespace Processor
} // namespace Tessoly
