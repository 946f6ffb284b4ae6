// What an instance of the plug-in module costs a host, each figure from a fresh process (the
// probe beside this program) set up as JUCE's hosting sets it up, at 48 kHz with the reverb on
// and a ten-key chord: memory over the process's baseline for the first instance and for a
// second one, the peak over the steady resident size, and the time from creating an instance
// to its first block. The loop time itself is the probe's whole run and means little.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double kKibPerMib = 1024.0;

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs the probe and reads its "key value" lines; empty when it failed.
std::map<std::string, double> RunProbe(const char* rate, const char* block, const char* instances, const char* reverb)
{
    const std::string probe = (ProgramFolder() / "zem_host_probe").string();
    const std::string bundle = (ProgramFolder().parent_path() / "Zem V.vst3").string();
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const char* args[] = {probe.c_str(), bundle.c_str(), rate, block, instances, reverb, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::map<std::string, double> values;
    if (spawned == 0) {
        FILE* out = fdopen(fds[0], "r");
        char key[64];
        double value = 0.0;
        while (out != nullptr && std::fscanf(out, "%63s %lf", key, &value) == 2)
            values[key] = value;
        if (out != nullptr)
            std::fclose(out);
        else
            close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            values.clear();
    } else {
        close(fds[0]);
    }
    return values;
}

// Two instances, one after the other, in a process of their own: "first_MiB" is the first
// instance over the baseline (the module's own code and data included), "further_MiB" what the
// second adds, "peak_over_steady_pct" how far the peak resident size rose above the steady one
// (the larger of the two instances), the two "_ms" the creation to first block of each.
void BM_HostInstanceCost48kReverb(benchmark::State& state)
{
    double first = 0, further = 0, peak = 0, firstMs = 0, furtherMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto v = RunProbe("48000", "512", "2", "1");
        if (v.empty()) {
            state.SkipWithError("probe failed");
            return;
        }
        first += (v.at("steady_kib_1") - v.at("baseline_kib")) / kKibPerMib;
        further += (v.at("steady_kib_2") - v.at("steady_kib_1")) / kKibPerMib;
        const double over1 = v.at("peak_kib_1") / v.at("steady_kib_1") - 1.0;
        const double over2 = v.at("peak_kib_2") / v.at("steady_kib_2") - 1.0;
        peak += 100.0 * std::max(over1, over2);
        firstMs += v.at("first_block_ms_1");
        furtherMs += v.at("first_block_ms_2");
        ++runs;
    }
    state.counters["first_MiB"] = first / runs;
    state.counters["further_MiB"] = further / runs;
    state.counters["peak_over_steady_pct"] = peak / runs;
    state.counters["first_block_ms"] = firstMs / runs;
    state.counters["further_block_ms"] = furtherMs / runs;
}
BENCHMARK(BM_HostInstanceCost48kReverb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
