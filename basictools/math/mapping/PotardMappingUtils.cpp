#include "basictools/math/mapping/PotardMappingUtils.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/math/mapping/BipolarExpPotardMapping.h"
#include "basictools/math/mapping/BipolarInvPolynomialPotardMapping.h"
#include "basictools/math/mapping/BipolarPolynomialPotardMapping.h"
#include "basictools/math/mapping/ExponentialPotardMapping.h"
#include "basictools/math/mapping/InvPolynomialPotardMapping.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

namespace {

// The cache lives in a function-local static so that a mapping built during another unit's static
// initialisation still finds it constructed; it is destroyed after every static built later.
// The content loader creates mappings from several threads at once, hence the mutex.
struct CurveCache {
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<IPotardMapping>> mCurves;
};

CurveCache& GetCache()
{
    static CurveCache cache;
    return cache;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a leading decimal number the way the C locale's strtod does (leading white space, sign,
// digits, point, exponent; the rest ignored), whatever locale the process runs in.
bool ParseLeadingNumber(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && IsCSpace(*first))
        ++first;
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    return result.ec == std::errc();
}

std::string WellFormedMessage(const std::string& spec)
{
    return "Not well formed mapping tag " + spec + " - Expected: Type(Order), where order is a float and type can be " +
           kCurveX + "," + kCurveInvX + "," + kCurveExp + "," + kCurveBipolarExp + "," + kCurveBipolarX + "," +
           kCurveBipolarInvX;
}

std::unique_ptr<IPotardMapping> MakeCurve(const std::string& spec, const std::string& type, float order)
{
    if (type == kCurveLinear)
        return std::make_unique<PolynomialPotardMapping>(spec, 1.0f);
    if (type == kCurveX)
        return std::make_unique<PolynomialPotardMapping>(spec, order);
    if (type == kCurveInvX)
        return std::make_unique<InvPolynomialPotardMapping>(spec, order);
    if (type == kCurveExp)
        return std::make_unique<ExponentialPotardMapping>(spec, order);
    if (type == kCurveBipolarExp)
        return std::make_unique<BipolarExpPotardMapping>(spec, order);
    if (type == kCurveBipolarX)
        return std::make_unique<BipolarPolynomialPotardMapping>(spec, order);
    if (type == kCurveBipolarInvX)
        return std::make_unique<BipolarInvPolynomialPotardMapping>(spec, order);
    return nullptr;
}

// A power curve needs an order above 0, an exponential one an order other than 0; beyond that an
// order so large or small that the float arithmetic overflows (Exp(100), Exp(1e-30)) still gives
// NaN or infinity somewhere on the travel. Such a curve would poison every value, so it is refused.
bool IsUsableCurve(const IPotardMapping& curve, const std::string& type)
{
    const float k = curve.GetOrder();
    if (!std::isfinite(k))
        return false;
    const bool exponential = type == kCurveExp || type == kCurveBipolarExp;
    if (exponential ? k == 0.0f : !(k > 0.0f))
        return false;
    // A subnormal scale would read as 0 on a thread that flushes denormals (the audio thread).
    if (exponential && !std::isnormal(1.0f / (std::exp(k) - 1.0f)))
        return false;
    static const float kProbes[] = {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 0.875f, 1.0f};
    for (float p : kProbes) {
        if (!std::isfinite(curve.Map(p)) || !std::isfinite(curve.InverseMap(p)))
            return false;
    }
    return true;
}

} // namespace

void ParsePotardMappingSpec(const std::string& spec, std::string& type, float& order)
{
    const std::string::size_type open = spec.rfind('(');
    if (open == std::string::npos) {
        type = spec;
        order = 1.0f;
        return;
    }
    double value = 0.0;
    if (!ParseLeadingNumber(spec.substr(open + 1), value))
        throw CException(WellFormedMessage(spec), __FILE__, __LINE__);
    type = spec.substr(0, open);
    order = static_cast<float>(value);
}

const IPotardMapping* CreatePotardMapping(const std::string& spec)
{
    CurveCache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mMutex);
    const auto found = cache.mCurves.find(spec);
    if (found != cache.mCurves.end())
        return found->second.get();

    std::string type;
    float order = 1.0f;
    ParsePotardMappingSpec(spec, type, order);
    std::unique_ptr<IPotardMapping> curve = MakeCurve(spec, type, order);
    if (!curve)
        throw CException("Potard Mapping not found " + spec, __FILE__, __LINE__);
    if (!IsUsableCurve(*curve, type))
        throw CException("Mapping order gives no finite curve " + spec + " - Expected: an order above 0 for " +
                             kCurveX + "," + kCurveInvX + "," + kCurveBipolarX + "," + kCurveBipolarInvX +
                             " and an order other than 0 for " + kCurveExp + "," + kCurveBipolarExp,
                         __FILE__, __LINE__);
    const IPotardMapping* result = curve.get();
    cache.mCurves.emplace(spec, std::move(curve));
    return result;
}

} // namespace MappingTools
} // namespace Tessoly
