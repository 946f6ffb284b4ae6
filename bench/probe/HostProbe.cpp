// A fresh process that hosts the plug-in module the way a JUCE host does and reports what it
// cost: resident memory over the process's own baseline, the peak, and the time from creating
// an instance to its first processed block. The host-cost benchmarks run it, one process per
// measurement, so that every "first instance" really is the process's first.
//
// Usage: zem_host_probe <bundle folder> <rate> <block> <instances> <reverb 0|1>
// Prints "key value" lines: baseline_kib, loaded_kib, then per instance k (1-based)
// first_block_ms_k, steady_kib_k, peak_kib_k.
#include "bench/ChordEvents.h"
#include "bench/HostedProcessor.h"

#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ModuleLoader.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Steinberg;

namespace {

constexpr Vst::ParamID kReverbSwitch = 38;
constexpr double kInitialRate = 44100.0; // what JUCE's hosting sets before the host's own rate
constexpr int32 kInitialBlock = 1024;
constexpr double kSteadySeconds = 1.0;

// A field of /proc/self/status in KiB.
long StatusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// The results go to the original standard output; the module's own prints go nowhere.
FILE* gResults = stdout;

void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(gResults, format, args);
    va_end(args);
    std::fflush(gResults);
}

void SilenceModuleOutput()
{
    std::fflush(stdout);
    gResults = fdopen(dup(STDOUT_FILENO), "w");
    const int null = open("/dev/null", O_WRONLY);
    if (gResults == nullptr || null < 0) {
        gResults = stdout;
        return;
    }
    dup2(null, STDOUT_FILENO);
    close(null);
}

void Step(const char* name, std::chrono::steady_clock::time_point t0)
{
    if (std::getenv("ZEM_PROBE_STEPS"))
        std::fprintf(stderr, "%s %.1f ms\n", name,
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

struct Instance {
    ZemBench::HostedProcessor plugin;
    Vst::IEditController* controller = nullptr;
    Tessoly::Vst3::Host::EventList events{16};
    Tessoly::Vst3::Host::ParameterChanges changes{4, 4};

    ~Instance()
    {
        plugin.Deactivate();
        if (controller) {
            controller->terminate();
            controller->release();
        }
    }

    // Created, initialised and set up as JUCE's hosting does it: a first set-up at its own rate
    // when the instance is made, then the host's rate when playback is prepared.
    bool Start(IPluginFactory& factory, double rate, int32 block)
    {
        if (!plugin.Create(&factory))
            return false;
        const auto t0 = std::chrono::steady_clock::now();
        if (!plugin.Initialize())
            return false;
        Step("component_init", t0);
        TUID controllerId;
        if (plugin.Component()->getControllerClassId(controllerId) == kResultOk &&
            factory.createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) ==
                kResultOk)
            controller->initialize(nullptr);
        Step("controller_init", t0);
        plugin.SetUp(kInitialRate, kInitialBlock);
        plugin.SetUp(rate, block);
        Step("setup", t0);
        plugin.Activate();
        Step("active", t0);
        plugin.Connect(&events, &changes);
        return true;
    }

    void Block() { plugin.Block(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <bundle> <rate> <block> <instances> <reverb 0|1>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const double rate = std::atof(argv[2]);
    const int32 block = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const bool reverb = std::atoi(argv[5]) != 0;
    if (!(rate > 0.0) || block <= 0 || count <= 0)
        return 2;

    SilenceModuleOutput();
    Report("baseline_kib %ld\n", StatusKib("VmRSS"));
    Tessoly::Vst3::Host::ModuleLoader loader;
    std::string error;
    if (!loader.Load(bundle, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    IPluginFactory* factory = loader.CreateFactory();
    if (factory == nullptr)
        return 1;
    Report("loaded_kib %ld\n", StatusKib("VmRSS"));

    std::vector<std::unique_ptr<Instance>> instances;
    const int steadyBlocks = static_cast<int>(kSteadySeconds * rate / block);
    for (int k = 1; k <= count; ++k) {
        const auto start = std::chrono::steady_clock::now();
        instances.push_back(std::make_unique<Instance>());
        Instance& i = *instances.back();
        if (!i.Start(*factory, rate, block)) {
            std::fprintf(stderr, "instance %d could not start\n", k);
            return 1;
        }
        for (int note : ZemBench::kChord)
            i.events.AddNoteOn(0, 0, static_cast<int16>(note), 0.8f);
        if (reverb)
            i.changes.AddChange(kReverbSwitch, 0, 1.0);
        i.Block();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        i.events.Clear();
        i.changes.Clear();
        for (int b = 0; b < steadyBlocks; ++b)
            for (auto& each : instances)
                each->Block();
        Report("first_block_ms_%d %.3f\n", k, ms);
        Report("steady_kib_%d %ld\n", k, StatusKib("VmRSS"));
        Report("peak_kib_%d %ld\n", k, StatusKib("VmHWM"));
    }
    instances.clear();
    factory->release();
    return 0;
}
