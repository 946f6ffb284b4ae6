#include "soundengine/src/data/WheelLevelTables.h"

#include <cmath>

namespace Tessoly {
namespace Processor {
namespace WheelLevelTables {
namespace {

// The level one key hears from a wheel when `count` contacts of its own manual load it,
// for classes 2 and 4 to 15, with a single contact (count 1).
// clang-format off
const int kMeasuredClasses[13] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const float kLowerSingle[13] = {1.0f, 0.83f, 0.765f, 0.709f, 0.66f, 0.618f, 0.58f, 0.547f, 0.518f,
                                0.491f, 0.467f, 0.445f, 0.425f};
const float kUpperSingle[13] = {0.887f, 0.737f, 0.679f, 0.629f, 0.586f, 0.548f, 0.515f, 0.486f, 0.46f,
                                0.436f, 0.415f, 0.395f, 0.377f};

// Measured entries beyond the single-contact rows: class, upper count, lower count, gain.
struct Measured {
    int mClass, mUpper, mLower;
    float mGain;
};
const Measured kMeasured[] = {
    {2, 1, 1, 0.945f},
    {4, 0, 2, 0.822f}, {4, 1, 1, 0.785f}, {4, 1, 2, 0.795f}, {4, 2, 0, 0.73f},
    {15, 1, 1, 0.402f}, {15, 8, 0, 0.358f},
};
// clang-format on

// Every reachable count gets a positive gain. Each further contact on a manual lowers that
// manual's level by a factor per class (0.9905 at class 4, the seventh root of 0.358 / 0.377
// at class 15, linear in between and beyond), and a wheel loaded from both manuals gives the
// contact-weighted mean of the two manual levels. This reproduces the measured entries to
// within their rounding; the measured values themselves are kept as given. Classes 0, 1 and 3
// belong to no wheel and stay 0.
struct LoadGainTable {
    float mGains[kLoadClassCount * kLoadCountSteps * kLoadCountSteps] = {};

    LoadGainTable()
    {
        const double stepAt4 = 0.9905;
        const double stepAt15 = std::pow(0.358 / 0.377, 1.0 / 7.0);
        for (int m = 0; m < 13; ++m) {
            const int c = kMeasuredClasses[m];
            const double step = stepAt4 + (stepAt15 - stepAt4) * (c - 4) / 11.0;
            for (int u = 0; u <= kMaxLoadCount; ++u) {
                for (int l = 0; l <= kMaxLoadCount; ++l) {
                    if (u == 0 && l == 0)
                        continue;
                    const double upper = kUpperSingle[m] * std::pow(step, u > 0 ? u - 1 : 0);
                    const double lower = kLowerSingle[m] * std::pow(step, l > 0 ? l - 1 : 0);
                    mGains[LoadGainIndex(c, u, l)] = static_cast<float>((u * upper + l * lower) / (u + l));
                }
            }
            mGains[LoadGainIndex(c, 0, 1)] = kLowerSingle[m];
            mGains[LoadGainIndex(c, 1, 0)] = kUpperSingle[m];
        }
        for (const Measured& e : kMeasured)
            mGains[LoadGainIndex(e.mClass, e.mUpper, e.mLower)] = e.mGain;
    }
};

} // namespace

const float* LoadGains()
{
    static const LoadGainTable table;
    return table.mGains;
}

// clang-format off
const float kVoiceModelLevels[2 * 84] = {
    // VoiceModel off
    0.97f, 1.06f, 1.05f, 0.94f, 1.08f, 0.97f, 1.08f, 0.99f, 1.07f, 1.06f, 1.08f, 1.08f,
    0.96f, 1.02f, 0.95f, 0.91f, 1.04f, 0.99f, 0.98f, 1.06f, 1.07f, 0.91f, 0.98f, 0.95f,
    0.95f, 1.01f, 0.93f, 1.03f, 0.94f, 0.94f, 1.00f, 0.97f, 1.04f, 1.00f, 0.92f, 1.00f,
    0.93f, 1.07f, 0.91f, 0.91f, 1.09f, 0.97f, 1.01f, 0.93f, 1.00f, 0.91f, 0.91f, 0.97f,
    0.90f, 1.08f, 1.10f, 0.98f, 1.09f, 0.94f, 1.01f, 1.06f, 1.04f, 1.01f, 1.00f, 1.08f,
    0.92f, 0.94f, 1.07f, 0.99f, 0.96f, 0.91f, 1.08f, 1.02f, 1.01f, 1.09f, 1.04f, 0.91f,
    1.09f, 1.02f, 1.00f, 1.04f, 0.94f, 1.08f, 1.01f, 1.05f, 0.94f, 1.00f, 0.99f, 1.02f,
    // VoiceModel on
    0.67f, 0.73f, 0.77f, 0.77f, 0.85f, 0.91f, 0.96f, 0.81f, 0.80f, 0.80f, 0.82f, 0.68f,
    0.70f, 0.84f, 0.80f, 0.82f, 0.81f, 0.92f, 0.78f, 0.90f, 0.85f, 0.87f, 0.87f, 0.72f,
    0.81f, 0.85f, 0.70f, 0.83f, 1.03f, 0.83f, 0.80f, 0.77f, 0.87f, 0.93f, 0.96f, 0.84f,
    0.85f, 0.91f, 0.71f, 0.74f, 0.94f, 0.87f, 0.75f, 0.58f, 0.69f, 0.62f, 0.73f, 0.76f,
    1.20f, 1.22f, 1.25f, 1.47f, 1.65f, 1.71f, 1.06f, 1.70f, 1.73f, 1.15f, 1.83f, 1.63f,
    1.61f, 1.68f, 1.38f, 1.54f, 1.54f, 1.49f, 1.37f, 1.30f, 1.49f, 1.35f, 1.34f, 1.25f,
    1.15f, 1.06f, 1.06f, 0.91f, 0.87f, 0.90f, 0.87f, 0.82f, 0.70f, 0.64f, 0.61f, 0.65f,
};
// clang-format on

} // namespace WheelLevelTables
} // namespace Processor
} // namespace Tessoly
