/*
 * Keeps one atomic count, so adds from several threads are not lost.
 */
#include "platform/aax/AAX_LiveObjects.h"

#include <atomic>

namespace {
std::atomic<int> gLiveObjects{0};
} // namespace

int AAX_LiveObjectCount() { return gLiveObjects.load(); }
void AAX_AddLiveObject(int delta) { gLiveObjects += delta; }
