#include "soundengine/src/effects/Delay.h"

#include <cmath>
#include <new>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/Flush.h"

namespace Tessoly {
namespace Processor {
namespace {

// "DelayRate" sweeps 0.05..10 Hz along an exponential knob curve.
constexpr double kMinRateHz = 0.05;
constexpr double kRateSpanHz = 9.95;
constexpr double kRateCurve = 6.5;

constexpr double kTurn = 6.2831855; // the LFO's full cycle, 2 pi rounded to float precision

} // namespace

bool Delay::Allocate()
{
    // A few samples beyond the longest delay, so that no delay the knob reaches is cut short.
    constexpr int kSpare = 4;
    const double wanted = std::ceil(kLongestDelay * mRate) + kSpare;
    const int length = wanted < kLength ? static_cast<int>(wanted) : kLength;
    if (HasLine() && length == mLength)
        return true;
    try {
        // One spare float beyond index L, as the ring always had.
        std::vector<float>(static_cast<size_t>(length) + 2, 0.0f).swap(mLine);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(mLine);
        return false;
    }
    mLength = length;
    Reset();
    return true;
}

void Delay::SetSampleRate(float rate)
{
    mRate = rate;
    if (HasLine())
        Allocate();
}

void Delay::SetSwitch(float x, double glideSeconds) { mMix.SetSwitch(x, glideSeconds, mRate); }

void Delay::SetMix(float x, double glideSeconds) { mMix.SetMix(x, glideSeconds, mRate); }

void Delay::SetTime(float x)
{
    x = EngineParameters::Clamp(x);
    mTime = 0.988f * x * x + 0.012f;
}

void Delay::SetFeedback(float x)
{
    x = EngineParameters::Clamp(x);
    mFeedback = x;
    mRelease = x > 0.0f ? 0.9997f : 0.8f;
}

void Delay::SetTone(float x)
{
    const float t = 2.0f * EngineParameters::Clamp(x) - 1.0f;
    if (t >= 0.0f) {
        mDirect = 1.0f;
        mLowWeight = -0.5f * t;
        mExponent = 0.25f * t;
    } else {
        mDirect = 1.0f + t;
        mLowWeight = -t;
        mExponent = 0.5f * (t + 1.0f);
    }
}

void Delay::SetDepth(float x) { mDepth = EngineParameters::Clamp(x); }

void Delay::SetRate(float x)
{
    mRateHz = static_cast<float>(kRateSpanHz * EngineParameters::ExpCurve(EngineParameters::Clamp(x), kRateCurve) +
                                 kMinRateHz);
}

void Delay::Reset()
{
    mWrite = 0;
    mWritten = 0;
    mLowPass = mEnvelope = 0.0f;
    mPhase = 0.0;
    mCurrent = mTarget = mStep = 0.0;
    mCounter = 0;
}

float Delay::Sample(int index) const
{
    // Age of the slot: the one at the write index holds the oldest sample (L + 1 back).
    int age = index - mWrite;
    if (age <= 0)
        age += mLength + 1;
    return age <= mWritten ? mLine[index] : 0.0f;
}

void Delay::Process(float* left, float* right, int count)
{
    if (!HasLine() || count <= 0)
        return;

    // The ring serves at most L - 1 samples, so a read and its neighbour always lie in history.
    double length = static_cast<double>(mRate) * mTime;
    if (length > MaxDelaySamples())
        length = MaxDelaySamples();
    const double swing = mDepth * 0.049 * length;
    const double phaseStep = mRateHz * 628.31854 / mRate;
    const double pole = std::exp(-kTwoPi * std::pow(10.0, 4.5 * mExponent + 2.2) / mRate);
    const float p = static_cast<float>(pole);
    const float fb = mFeedback, r = mRelease, wd = mDirect, wl = mLowWeight;
    const LinearRamp mix(mMix.Value(), mMix.Advance(count), count);
    const bool full = mWritten > mLength;

    float lp = mLowPass, env = mEnvelope;
    for (int n = 0; n < count; ++n) {
        const float inL = left[n], inR = right[n];
        // The modulation moves every 100 samples whatever the call sizes, so its rate does not
        // depend on how the engine splits its blocks.
        if (mCounter == 0) {
            const double s = std::sin(mPhase);
            mPhase += phaseStep;
            if (mPhase > kTurn)
                mPhase -= kTurn;
            mTarget += (length - swing - s * swing - mTarget) * 0.01;
            mStep = (mTarget - mCurrent) * 0.01;
            mCounter = kUpdate;
        }
        mWrite = mWrite - 1 < 0 ? mLength : mWrite - 1;
        mCurrent += mStep;
        double d = mCurrent;
        if (d < 0.0)
            d = 0.0;
        if (d > MaxDelaySamples())
            d = MaxDelaySamples();
        const int whole = static_cast<int>(d);
        int k = mWrite + whole;
        if (k > mLength)
            k -= mLength + 1;
        const int next = k + 1 > mLength ? 0 : k + 1;
        const float frac = static_cast<float>(d - whole);
        const float a = full ? mLine[k] : Sample(k);
        const float b = full ? mLine[next] : Sample(next);
        const float y = a + (b - a) * frac;

        const float v = y * fb + inL;
        lp = Flushed((lp - v) * p + v);
        float w = wd * v + wl * lp;
        env = Flushed(env * r);
        if (std::fabs(w) > env)
            env = std::fabs(w);
        if (env > 1.0f)
            w /= env;
        mLine[mWrite] = Flushed(w);
        if (mWritten <= mLength)
            ++mWritten;

        const float m = mix.At(n);
        const float dry = 1.0f - m * m;
        const float wet = 2.0f * m - m * m;
        left[n] = dry * inL + wet * y;
        right[n] = dry * inR + wet * y;
        --mCounter;
    }
    if (std::fabs(lp) >= 1e-10f) {
        mLowPass = lp;
        mEnvelope = env;
    } else {
        mLowPass = mEnvelope = 0.0f;
    }
}

} // namespace Processor
} // namespace Tessoly
