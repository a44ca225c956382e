// The program from its spawn to its first painted frame, and its peak
// resident memory, against a bare window of the same toolkit (the anchor),
// measured the same way in the same run. Both end at their first paint
// through a hook only the benchmark build has. Needs a display (run under
// xvfb-run); without one the benchmark says so and measures nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct StartResult {
    bool painted = false;
    double seconds = 0;
    long peakKb = 0;
};

StartResult SpawnUntilPainted(const char* path)
{
    StartResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(path), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    char byte = 0;
    result.painted = read(pipeEnds[0], &byte, 1) == 1;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.peakKb = usage.ru_maxrss;
    return result;
}

void Measure(benchmark::State& state, const char* path)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        const StartResult result = SpawnUntilPainted(path);
        if (!result.painted) {
            state.SkipWithError("the program painted nothing");
            return;
        }
        state.SetIterationTime(result.seconds);
        peak = std::max(peak, result.peakKb);
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
}

void BM_ProgramToFirstPaint(benchmark::State& state) { Measure(state, BRINDLE_PROGRAM); }
void BM_AnchorBareWindowToFirstPaint(benchmark::State& state) { Measure(state, BRINDLE_ANCHOR); }

BENCHMARK(BM_ProgramToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AnchorBareWindowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
