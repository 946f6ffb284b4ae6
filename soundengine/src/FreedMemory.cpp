#include "soundengine/src/FreedMemory.h"

#include <malloc.h>

namespace Tessoly {
namespace Processor {

void ReturnFreedMemory() { malloc_trim(0); }

} // namespace Processor
} // namespace Tessoly
