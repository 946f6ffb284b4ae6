// Value mappings: the per-value conversions the parameters and widgets call all the time.
#include <benchmark/benchmark.h>

#include <string>

#include "basictools/math/MappingTools.h"

using Tessoly::MappingTools::Mapping;

namespace {

// The Arg of the two conversion benchmarks indexes this table, so its length and their
// DenseRange(0, 3) must change together; a shorter table would be read past its end.
const char* const kCurves[] = {"linear", "X(2)", "Exp(3)", "BipolarInvX(2.5)"};

void BM_MappingPlainToNormalized(benchmark::State& state)
{
    // Built before the loop, so the time excludes setting up the curve.
    const Mapping mapping(20.0f, 20000.0f, kCurves[state.range(0)], -1);
    float plain = 20.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mapping.PlainToNormalized(plain));
        // A new input each pass; the largest stays under 19990 + 7.3 = 19997.3, inside the
        // mapping's range, before it restarts at 20.
        plain = plain < 19990.0f ? plain + 7.3f : 20.0f;
    }
    state.SetLabel(kCurves[state.range(0)]);
}
BENCHMARK(BM_MappingPlainToNormalized)->DenseRange(0, 3);

void BM_MappingNormalizedToPlain(benchmark::State& state)
{
    const Mapping mapping(20.0f, 20000.0f, kCurves[state.range(0)], -1);
    float position = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mapping.NormalizedToPlain(position));
        // Stays under 0.999 + 0.000731 = 0.999731, so 1.0 itself is not measured.
        position = position < 0.999f ? position + 0.000731f : 0.0f;
    }
    state.SetLabel(kCurves[state.range(0)]);
}
BENCHMARK(BM_MappingNormalizedToPlain)->DenseRange(0, 3);

void BM_MappingFormatValue(benchmark::State& state)
{
    const Mapping mapping(-100.0f, 100.0f, "linear", -1);
    float plain = -100.0f;
    for (auto _ : state) {
        // Creating and destroying the string counts in the time.
        std::string text = mapping.FormatValue(plain);
        benchmark::DoNotOptimize(text.data());
        plain = plain < 99.0f ? plain + 0.37f : -100.0f;
    }
}
BENCHMARK(BM_MappingFormatValue);

} // namespace
