// Preset cache refresh over 1,000 preset files, and loading one preset into parameters.
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "wrapperlib/src/Params/IParametersModifier.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <map>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::WrapperLib;
namespace fs = boost::filesystem;

namespace {

// The tree is built once per process, on the first call, and both benchmarks share it. They call
// this before their timed loops, so writing the files isn't measured.
const std::string& PresetTree()
{
    static const std::string root = [] {
        const fs::path p = fs::temp_directory_path() / fs::unique_path("zem_bench_presets_%%%%%%");
        // Index i gives bank i % 10, so each of the ten banks gets 100 presets: preset 13 lands in
        // Bank3.
        for (int i = 0; i < 1000; ++i) {
            PresetData preset;
            preset.mId = PresetDataId("Bank" + std::to_string(i % 10), "Preset" + std::to_string(i), "Lead");
            // Values run from 0 to 116/117, so they stay below 1.
            for (int k = 0; k < 117; ++k)
                preset.mHostValues["Param" + std::to_string(k)] = static_cast<float>(k) / 117.f;
            preset.Save(p.string());
        }
        return p.string();
    }();
    return root;
}

void BM_CollectThousandPresets(benchmark::State& state)
{
    const std::string& root = PresetTree();
    for (auto _ : state) {
        // A fresh list per pass keeps entries from piling up across iterations.
        PresetList list;
        CollectPresetsFromFiles(root, list);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_CollectThousandPresets)->Unit(benchmark::kMillisecond);

class MapParameters : public IParametersModifier {
public:
    // Reading an id not yet set inserts it with 0.
    float GetVstValue(uint32_t id) override { return mValues[id]; }
    bool SetVstValue(uint32_t id, float v, int32_t) override
    {
        mValues[id] = v;
        return true;
    }
    bool GetInternalValue(uint32_t, ParamValue&) override { return false; }
    bool SetInternalValue(uint32_t, uint32_t, const void*, int32_t) override { return true; }
    std::map<uint32_t, float> mValues;
};

void BM_LoadOnePreset(benchmark::State& state)
{
    auto* d = ParameterDescriptors::GetInstance();
    // The descriptor instance outlives one call, and the library may call this function
    // repeatedly, so the count check prevents duplicate registration. The names match the keys
    // written by PresetTree.
    if (d->GetVstParamCount() == 0)
        for (int k = 0; k < 117; ++k) {
            ParameterDescriptor p;
            p.mName = "Param" + std::to_string(k);
            d->AddVstDescriptor(p, false);
        }
    MapParameters params;
    PresetManager manager(&params);
    // The root is set before the refresh, and both stay outside the timed loop.
    manager.SetPresetRoot(PresetTree());
    manager.Refresh();
    PresetData target;
    // Matches the preset written for i = 3; only the id is filled in.
    target.mId = PresetDataId("Bank3", "Preset3", "Lead");
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.Load(target));
}
BENCHMARK(BM_LoadOnePreset)->Unit(benchmark::kMicrosecond);

} // namespace
