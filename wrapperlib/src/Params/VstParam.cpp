/*
 * Holds one parameter as a normalised value from 0 to 1 and converts it to plain values and texts.
 * A discrete parameter's plain value is an index into its item texts, while any other goes through
 * the mapping. toString and fromString build on toPlain and toNormalized, so texts and numbers
 * follow the same conversion. The SDK's valueNormalized is the live value; mValue is a copy
 * refreshed by GetValue.
 */
#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/math/IndexConversions.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Tessoly {
namespace WrapperLib {

namespace {

// Each byte becomes the UTF-16 unit of the same value (ISO 8859-1); the text is cut to fit.
void CopyBytes(const std::string& text, Steinberg::Vst::TChar* target, size_t capacity)
{
    // One unit is kept for the final zero, so a 128-unit target takes at most 127 characters. The
    // capacity must be at least 1, or the unsigned subtraction wraps.
    const size_t n = std::min(text.size(), capacity - 1);
    for (size_t i = 0; i < n; ++i)
        target[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[i]));
    target[n] = 0;
}

bool SameText(const Steinberg::Vst::TChar* units, const std::string& text)
{
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (units[i] != static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[i])))
            return false;
    // All of the text matched; the units must end here too, so "Sine 2" does not match the item
    // "Sine".
    return units[i] == 0;
}

// The text's units below 0x80 as narrow characters, up to its end or 127 characters.
std::string Narrow(const Steinberg::Vst::TChar* units)
{
    std::string text;
    for (size_t i = 0; units[i] != 0 && i < 127; ++i)
        text.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
    return text;
}

float Clamp01(double v)
{
    // Written as a negated test so that NaN, for which each comparison is false, also gives 0.
    if (!(v > 0.0))
        return 0.f;
    return v > 1.0 ? 1.f : static_cast<float>(v);
}

} // namespace

VstParam::VstParam(const uint32_t& id, bool discrete, const std::string& name, const std::string& unitName,
                   float defaultValue, int32_t hostFlags, const std::vector<std::string>& itemTexts, int32_t vstUnitId,
                   const MappingTools::Mapping& mapping)
    : BaseParameter(id, discrete, itemTexts), mMapping(mapping)
{
    CopyBytes(name, info.title, sizeof(info.title) / sizeof(info.title[0]));
    CopyBytes(name, info.shortTitle, sizeof(info.shortTitle) / sizeof(info.shortTitle[0]));
    CopyBytes(unitName, info.units, sizeof(info.units) / sizeof(info.units[0]));
    info.id = id;
    // Steps are the gaps between items: three items give 2. With fewer than two items the count is
    // 0, which the SDK treats as continuous.
    info.stepCount = itemTexts.size() >= 2 ? static_cast<Steinberg::int32>(itemTexts.size() - 1) : 0;
    info.defaultNormalizedValue = defaultValue;
    info.flags = hostFlags;
    info.unitId = vstUnitId;
    mValue.SetFloat(defaultValue);
    setNormalized(defaultValue);
}

VstParam::~VstParam() = default;

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    if (mDiscrete)
        return MappingTools::NormalizedToIndex(static_cast<float>(valueNormalized), ItemCount());
    return mMapping.NormalizedToPlain(static_cast<float>(valueNormalized));
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    if (mDiscrete) {
        // Zero, negative values and NaN all end here, before the conversion to an unsigned index.
        if (!(plainValue > 0.0))
            return 0.0;
        // The fraction is dropped and the result limited before the cast, because casting an
        // out-of-range double to an integer is undefined. With three items, 1.7 becomes index 1
        // and 9 becomes index 2.
        const double whole = std::trunc(plainValue);
        const double last = ItemCount() > 0 ? ItemCount() - 1 : 0;
        return MappingTools::IndexToNormalized(static_cast<uint32_t>(whole > last ? last : whole), ItemCount());
    }
    return mMapping.PlainToNormalized(static_cast<float>(plainValue));
}

void VstParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    // Clearing first leaves an empty text when a discrete index has no item.
    std::memset(string, 0, sizeof(Steinberg::Vst::String128));
    const double plain = toPlain(valueNormalized);
    if (mDiscrete) {
        const auto index = static_cast<size_t>(plain);
        if (index < mItemTexts.size())
            CopyBytes(mItemTexts[index], string, 128);
        return;
    }
    char text[64];
    // to_chars ignores the locale and writes no final zero, hence the byte held back for it. A
    // plain value of 0.5 becomes "0.5000".
    const auto result = std::to_chars(text, text + sizeof(text) - 1, plain, std::chars_format::fixed, 4);
    *result.ptr = 0;
    CopyBytes(text, string, 128);
}

bool VstParam::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    if (string == nullptr)
        return false;
    if (!mDiscrete) {
        const std::string text = Narrow(string);
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            return false;
        // from_chars takes a leading minus but not a plus, so the plus is stepped over.
        if (text[start] == '+')
            ++start;
        double value = 0.0;
        // Parsing stops at the first character that is not part of the number and the rest is
        // ignored, so "12.5 dB" gives 12.5 and a typed unit does no harm.
        const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return false;
        valueNormalized = toNormalized(value);
        return true;
    }
    if (string[0] == 0)
        return false;
    // Item texts are tried before numbers, so an item named "2" is found by its text even when it
    // is not at index 2. Of equal texts the first wins.
    for (int32_t i = 0; i <= info.stepCount && i < ItemCount(); ++i)
        if (SameText(string, mItemTexts[i])) {
            valueNormalized = toNormalized(i);
            return true;
        }
    const std::string text = Narrow(string);
    int64_t index = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), index);
    // Here the whole text must be the number, unlike for continuous values: "1" is an index, "1x"
    // is refused. The index may not exceed the step count.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || index < 0 || index > info.stepCount)
        return false;
    valueNormalized = toNormalized(static_cast<double>(index));
    return true;
}

const ParamValue* VstParam::GetValue()
{
    // The value is copied on each call into the same member, so a pointer from an earlier call
    // shows the new value as well.
    mValue.SetFloat(static_cast<float>(valueNormalized));
    return &mValue;
}

void VstParam::SetHostValue(const ParamValue& value, int32_t notifyType)
{
    // Limited here because the direct assignment below bypasses the range check inside
    // setNormalized.
    const float v = Clamp01(value.GetFloat());
    if (notifyType == kNotifyHost || notifyType == kNotifyState)
        valueNormalized = v; // the host already knows this value: no change notification
    else
        setNormalized(v);
}

} // namespace WrapperLib
} // namespace Tessoly
