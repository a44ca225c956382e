#pragma once
// Growth of a workload over n, 2n and 4n: each run's processor time against
// the smallest run of its family. Under 6 at 4n for n log n or better.

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

namespace BenchGrowth {

// Processor time: the machine the figures come from is shared, and waiting
// for it is no part of a workload's growth.
inline double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Records the run's time per iteration as the "growth" counter against the
// family's smallest run (runs go up in size) and n for the fitted complexity.
inline void Record(benchmark::State& state, const std::string& family, double seconds, long n)
{
    static std::map<std::string, double> smallest;
    const double each = seconds / double(state.iterations());
    const auto first = smallest.emplace(family, each).first;
    state.counters["growth"] = first->second > 0 ? each / first->second : 0;
    state.SetComplexityN(n);
}

} // namespace BenchGrowth

// One family at n, 2n and 4n, run once each.
#define BENCH_GROWTH(function, n)                                                                              \
    BENCHMARK(function)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(n)->Arg(2 * (n))->Arg(4 * (n))      \
        ->Complexity(benchmark::oNLogN)
