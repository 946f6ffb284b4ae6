/*
 * Stores each parameter as a normalised double in 0..1 and derives the real value and the display
 * text from it on demand. A taper converts between the two scales, and a display delegate turns
 * the real value into text. The parameter clones both when it is constructed and owns the copies,
 * so the objects passed in may be temporaries. Updates change only the stored number; posting it
 * elsewhere is left to the caller.
 */
#pragma once
// Stand-in for the AAX platform: a parameter of type T with a taper (real value <-> normalised
// value) and a display delegate (value -> text), and the tapers and displays the bridge uses.
#include "platform/aax/AAX_IEffectParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

template <class T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
    // Returns a new object that the caller must own; AAX_CParameter puts it straight into a
    // unique_ptr.
    virtual AAX_ITaperDelegate* Clone() const = 0;
};

template <class T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::string ValueToString(T value) const = 0;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
};

template <class T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : mMin(minimum), mMax(maximum) {}
    T NormalizedToReal(double normalized) const override
    {
        // With a range of -60 to 12, 0.25 gives -60 + 0.25 * 72 = -42. For an integer T the cast
        // drops the fraction: 0.5 in 0..3 is 1.5 and becomes 1.
        return static_cast<T>(mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin));
    }
    double RealToNormalized(T real) const override
    {
        // Equal bounds would divide by zero, so they map to 0. Real values outside the range end
        // up at 0 or 1.
        return mMax == mMin ? 0.0 : std::clamp((static_cast<double>(real) - mMin) / (mMax - mMin), 0.0, 1.0);
    }
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }

private:
    T mMin, mMax;
};

class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<bool> {
public:
    // Exactly 0.5 counts as true.
    bool NormalizedToReal(double normalized) const override { return normalized >= 0.5; }
    double RealToNormalized(bool real) const override { return real ? 1.0 : 0.0; }
    AAX_ITaperDelegate<bool>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
};

// A number with `Precision` decimals; `SpaceAfter` spaces before a unit (none in the bridge).
template <class T, int Precision = 2, int SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    std::string ValueToString(T value) const override
    {
        char text[64];
        // The empty string padded to width SpaceAfter produces the spaces. With the default
        // arguments 1.5 becomes "1.50"; longer text is cut to fit the buffer.
        std::snprintf(text, sizeof text, "%.*f%*s", Precision, static_cast<double>(value), SpaceAfter, "");
        return text;
    }
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
};

class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<bool> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalse(falseText), mTrue(trueText) {}
    std::string ValueToString(bool value) const override { return value ? mTrue : mFalse; }
    AAX_IDisplayDelegate<bool>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }

private:
    std::string mFalse, mTrue;
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
    AAX_CParameter(const char* id, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : mId(id), mName(name), mTaper(taper.Clone()), mDisplay(display.Clone()), mAutomatable(automatable),
          mDefault(mTaper->RealToNormalized(defaultValue)), mValue(mDefault)
    {}

    // Points into mId, so it is valid only while the parameter lives.
    AAX_CParamID Identifier() const override { return mId.c_str(); }
    const char* Name() const override { return mName.c_str(); }
    AAX_EParameterType GetType() const override { return mType; }
    void SetType(AAX_EParameterType type) { mType = type; }
    bool Automatable() const override { return mAutomatable; }
    double GetNormalizedValue() const override { return mValue; }
    double GetNormalizedDefaultValue() const override { return mDefault; }
    void UpdateNormalizedValue(double value) override
    {
        // NaN is dropped and the old value stays, because clamp would let it through. Infinities
        // become 0 or 1.
        if (!std::isnan(value))
            mValue = std::clamp(value, 0.0, 1.0);
    }
    void SetNumberOfSteps(uint32_t steps) override { mSteps = steps; }
    uint32_t GetNumberOfSteps() const override { return mSteps; }
    bool GetNormalizedValueString(double value, char* text, size_t size) const override
    {
        const std::string shown = mDisplay->ValueToString(mTaper->NormalizedToReal(value));
        // The extra byte is for the terminator: "1.50" needs a size of 5. On failure the buffer is
        // left untouched.
        if (text == nullptr || shown.size() + 1 > size)
            return false;
        std::copy(shown.begin(), shown.end(), text);
        text[shown.size()] = '\0';
        return true;
    }
    T GetValue() const { return mTaper->NormalizedToReal(mValue); }

private:
    std::string mId, mName;
    // Members are initialised in the order declared here, so mTaper must stay above mDefault,
    // which is computed with it, and mDefault above mValue, which copies it.
    std::unique_ptr<const AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<const AAX_IDisplayDelegate<T>> mDisplay;
    bool mAutomatable;
    double mDefault;
    double mValue;
    // Used by the packet dispatcher for discrete parameters; at 0 or 1 it sends step 0. The stored
    // value isn't rounded to a step.
    uint32_t mSteps = 0;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
};
