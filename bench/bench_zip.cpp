// ZIP archive: reading and writing a bank of 1,000 stored presets.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "ziptool/src/ZipFile.h"

using Tessoly::zip::ZipFile;

namespace {

ZipFile MakeBank(int entries)
{
    ZipFile zip;
    for (int i = 0; i < entries; ++i) {
        // Each preset is a 33-character header and 1,000 copies of one letter; the letters repeat
        // after 26 entries, while the number keeps the names distinct.
        std::istringstream preset(
            "22 serialization::archive 18 0 0 " + std::string(1000, static_cast<char>('a' + i % 26)), std::ios::binary);
        zip.AddFile("Bank_Preset " + std::to_string(i), preset);
    }
    return zip;
}

void BM_ZipRead1000Entries(benchmark::State& state)
{
    std::ostringstream out(std::ios::binary);
    // The archive is built and serialised once, outside the timing.
    MakeBank(1000).Write(out);
    const std::string bytes = out.str();
    for (auto _ : state) {
        // A new stream and an empty archive let every iteration read from the first byte.
        std::istringstream in(bytes, std::ios::binary);
        ZipFile zip;
        zip.Read(in);
        benchmark::DoNotOptimize(zip.mDatas.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ZipRead1000Entries)->Unit(benchmark::kMillisecond);

void BM_ZipWrite1000Entries(benchmark::State& state)
{
    // Write leaves the const archive unchanged, so one bank serves all iterations.
    const ZipFile zip = MakeBank(1000);
    for (auto _ : state) {
        std::ostringstream out(std::ios::binary);
        zip.Write(out);
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(BM_ZipWrite1000Entries)->Unit(benchmark::kMillisecond);

void BM_ZipAdd1000Entries(benchmark::State& state)
{
    // The timing includes generating the preset texts and their streams, not only AddFile.
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeBank(1000).mDirectoryEntries.size());
}
BENCHMARK(BM_ZipAdd1000Entries)->Unit(benchmark::kMillisecond);

} // namespace
