// The instrument's editor with its real layout "Zem V_gui.xml" and drawn images, as a host opens
// it: construction of the view warm, with another view open and the images cached (goal: under
// 300 ms); cold, with the image cache empty so that every image is read and decoded (goal: under
// 1 s); and the memory the open editor adds to the process once it has been painted (goal: under
// 64 MB, reported as "editor_mb"). Needs a display (run under xvfb-run) and the built bundle.
#include "jucedwrapperlib/src/JucedBaseView.h"

#include "jucetessolylib/src/TessolyImageManager.h"

#include "basictools/Resources.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Steinberg;
namespace fs = std::filesystem;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::WrapperLib::BaseController;
using Tessoly::WrapperLib::IBaseView;

namespace {

constexpr const char* kLayoutFile = "Zem V_gui.xml";
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// The build tree's bundle beside this program's folder.
fs::path BundleBinary()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "Zem V.vst3" / "Contents" / "x86_64-linux";
}

// Resident memory of this process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// One edit controller over the bundle's content description; views of the real layout.
class InstrumentBench {
public:
    InstrumentBench()
    {
        const std::string data = fs::temp_directory_path() / ("zem_bench_instrument_" + std::to_string(::getpid()));
        fs::create_directories(data);
        setenv("TESSOLY_DATA_DIR", (data + "/").c_str(), 0);
        // The resources are found as from the module in the bundle, not from this program.
        Tessoly::Resources::GetInstance()->InitSearchFolders((BundleBinary() / "Zem V.so").string(), data + "/");
        mOk = fs::exists(BundleBinary() / kLayoutFile);
        mController = new BaseController((BundleBinary() / "Zem V.xml").string(), (BundleBinary() / kLayoutFile).string());
        mOk = mOk && mController->initialize(nullptr) == kResultOk;
    }
    bool Ok() const { return mOk; }
    JucedBaseView* CreateView()
    {
        return static_cast<JucedBaseView*>(JucedBaseView::Create(mController, ViewRect(0, 0, 1240, 640), kLayoutFile));
    }

private:
    BaseController* mController = nullptr;
    bool mOk = false;
};

InstrumentBench& Bench()
{
    static InstrumentBench* bench = new InstrumentBench(); // lives as long as the process, like a host's controller
    return *bench;
}

// Forgets every decoded image: the next view reads and decodes them again.
void DropImageCache()
{
    Tessoly::JuceTessolyLib::TessolyImageManager::ReleaseInstance();
}

void BM_InstrumentEditorWarm(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    JucedBaseView* open = Bench().CreateView(); // keeps the runtime up and the images cached
    for (auto _ : state) {
        JucedBaseView* view = Bench().CreateView();
        state.PauseTiming();
        if (!view->BuildSucceeded())
            state.SkipWithError("the instrument's layout did not build");
        view->release();
        state.ResumeTiming();
    }
    open->release();
}
BENCHMARK(BM_InstrumentEditorWarm)->Unit(benchmark::kMillisecond);

void BM_InstrumentEditorCold(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        DropImageCache();
        state.ResumeTiming();
        JucedBaseView* view = Bench().CreateView();
        state.PauseTiming();
        if (!view->BuildSucceeded())
            state.SkipWithError("the instrument's layout did not build");
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstrumentEditorCold)->Unit(benchmark::kMillisecond);

void BM_InstrumentEditorMemory(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    double added = 0.0;
    for (auto _ : state) {
        DropImageCache();
        const double before = ResidentBytes();
        JucedBaseView* view = Bench().CreateView();
        // Painted once, as on screen: every cached image and the back buffer exist.
        juce::Component* root = view->GetRootComponent();
        const juce::Image painted = root->createComponentSnapshot(root->getLocalBounds());
        benchmark::DoNotOptimize(painted.getWidth());
        added = ResidentBytes() - before;
        view->release();
    }
    state.counters["editor_mb"] = added / kBytesPerMegabyte;
}
BENCHMARK(BM_InstrumentEditorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
