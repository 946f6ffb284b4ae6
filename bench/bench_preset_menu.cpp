// The preset browser's bank menu: built on every show from the cached list, with one submenu per
// bank and side, each with one submenu per type. Goal: 1,000 presets in 20 banks under 100 ms.
#include "jucetessolylib/src/PresetBrowser/PresetPopupMenu.h"

#include <benchmark/benchmark.h>

namespace {

using Tessoly::JuceTessolyLib::PresetData;
using Tessoly::JuceTessolyLib::PresetDataId;
using Tessoly::JuceTessolyLib::PresetList;
using Tessoly::JuceTessolyLib::PresetPopupMenu;

constexpr int kBanks = 20;
constexpr int kPresetsPerBank = 50;
constexpr int kTypes = 5;

// Half the banks factory, half user; names spread over the alphabet.
PresetList Library()
{
    PresetList list;
    for (int b = 0; b < kBanks; ++b) {
        for (int p = 0; p < kPresetsPerBank; ++p) {
            PresetData preset;
            preset.mId = PresetDataId("Bank " + std::to_string(b),
                                      "Preset " + std::to_string((p * 37) % 1000) + "-" + std::to_string(b),
                                      "Type " + std::to_string(p % kTypes));
            preset.mId.mIsFactory = b < kBanks / 2;
            list.Add(preset);
        }
    }
    return list;
}

void BM_PresetBankMenu1000(benchmark::State& state)
{
    const PresetList library = Library();
    PresetPopupMenu menu(1);
    menu.SetPresets(library, library[kPresetsPerBank * 12 + 3].mId);
    for (auto _ : state) {
        juce::PopupMenu built = menu.BuildBankMenu();
        benchmark::DoNotOptimize(built.getNumItems());
    }
    state.counters["presets"] = static_cast<double>(library.size());
}
BENCHMARK(BM_PresetBankMenu1000)->Unit(benchmark::kMillisecond);

} // namespace
