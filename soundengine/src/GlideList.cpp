/*
 * Moves floats held by pointer toward new values: Start records a glide and lists its index, and
 * Advance steps the listed glides once per sample, writing through the pointer until each arrives.
 */
#include "soundengine/src/GlideList.h"

#include <cstring>

namespace Tessoly {
namespace Processor {
namespace {

constexpr double kStretch = 1.0067836549063043; // 1 / (1 - e^-5)

} // namespace

bool GlideList::Running(uint32_t index) const
{
    for (int i = 0; i < mCount; ++i)
        if (mList[i] == index)
            return true;
    return false;
}

void GlideList::Start(uint32_t index, float* quantity, float start, float end, double coefficient)
{
    if (index >= kParameterCount || !quantity)
        return;
    Glide& g = mGlides[index];
    // Listing an index only once keeps mList within its kParameterCount entries.
    if (!Running(index)) {
        g.mCoefficient = coefficient;
        mList[mCount++] = static_cast<uint8_t>(index);
    }
    g.mProgress = 0.0;
    g.mStart = start;
    g.mEnd = end;
    g.mQuantity = quantity;
}

void GlideList::Advance()
{
    for (int i = 0; i < mCount;) {
        Glide& g = mGlides[mList[i]];
        g.mProgress = g.mProgress + (kStretch - g.mProgress) * g.mCoefficient;
        if (g.mProgress < 1.0) {
            *g.mQuantity = static_cast<float>(g.mStart + (static_cast<double>(g.mEnd) - g.mStart) * g.mProgress);
            ++i;
        } else {
            *g.mQuantity = g.mEnd;
            // The next entry slides into place i, so i stays put and that glide still moves this
            // sample.
            std::memmove(mList + i, mList + i + 1, static_cast<std::size_t>(mCount - i - 1));
            --mCount;
        }
    }
}

} // namespace Processor
} // namespace Tessoly
