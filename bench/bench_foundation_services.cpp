// Foundation services: number texts, a repeated once-per-process load, a resource search.
#include "basictools/CLog.h"
#include "basictools/MultiThreadLoader.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Every category silent, as in a host that ships the default configuration.
void SilenceLog()
{
    static const bool done = [] {
        const auto dir = std::filesystem::temp_directory_path() / "zem_bench_services";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "log.conf") << "// silent\n";
        CLog::GetInstance()->LoadConf((dir / "log.conf").string());
        return true;
    }();
    (void)done;
}

class NoopLoader : public Tessoly::MultiThreadLoader {
public:
    using MultiThreadLoader::Load;

protected:
    int32_t Load() override { return 0; }
};

void BM_FloatToString(benchmark::State& state)
{
    float value = 0.123456f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tessoly::FloatToString(value));
        value += 1.5f;
    }
}
BENCHMARK(BM_FloatToString);

void BM_UIntToString(benchmark::State& state)
{
    uint32_t value = 12345;
    for (auto _ : state)
        benchmark::DoNotOptimize(Tessoly::UIntToString(value++));
}
BENCHMARK(BM_UIntToString);

// A path already loaded: one table lookup, no loader mutex.
void BM_LoaderAlreadyLoaded(benchmark::State& state)
{
    SilenceLog();
    NoopLoader loader;
    loader.Load("/bench/content.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(loader.Load("/bench/content.xml"));
}
BENCHMARK(BM_LoaderAlreadyLoaded)->Threads(1)->Threads(8);

// A file found in the first folder, and a miss that probes all six.
void BM_FindFile(benchmark::State& state)
{
    SilenceLog();
    const auto root = std::filesystem::temp_directory_path() / "zem_bench_services" / "tree";
    const auto moduleFolder = root / "Zem V.vst3" / "Contents" / "x86_64-linux";
    std::filesystem::create_directories(moduleFolder);
    std::ofstream(moduleFolder / "Zem V.xml") << "<rootnode/>";
    Tessoly::Resources search;
    search.InitSearchFolders((moduleFolder / "Zem V.so").string(), (root / "data").string() + "/");
    const char* name = state.range(0) ? "Zem V.xml" : "missing.xml";
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(search.FindFile(name, path));
}
BENCHMARK(BM_FindFile)->Arg(1)->Arg(0);

} // namespace
