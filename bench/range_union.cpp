// Overlapping ranges merged into ranges that share no cell, as a conditional
// format's list of ranges is before its cells are walked: ranges staggered
// down the same columns (each starting a row below the last and reaching n
// rows on), and the same shifting across columns, at n, 2n and 4n ranges.

#include "bench/Growth.h"

#include "foundation/RangeUnion.h"

#include <benchmark/benchmark.h>

namespace range_union_bench_detail {

std::vector<_st_range> Staggered(int count, bool shifting)
{
    std::vector<_st_range> ranges;
    for (int i = 0; i < count; ++i) {
        const int column = shifting ? i % 100 : 0;
        ranges.push_back(_st_range(_st_point(i, column), _st_point(i + count, column + 9)));
    }
    return ranges;
}

void Run(benchmark::State& state, const char* family, bool shifting)
{
    const auto count = int(state.range(0));
    const std::vector<_st_range> ranges = Staggered(count, shifting);
    const std::size_t wanted = shifting ? 1 + 2 * 99 : 1; // the bands the shifting spans leave
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        const std::vector<_st_range> merged = Utils::DisjointRanges(ranges);
        seconds += BenchGrowth::ProcessSeconds() - start;
        if (merged.size() != wanted)
            state.SkipWithError("wrong number of ranges");
    }
    BenchGrowth::Record(state, family, seconds, count);
}

void BM_StaggeredOverSameColumns(benchmark::State& state) { Run(state, "same columns", false); }
void BM_StaggeredShiftingColumns(benchmark::State& state) { Run(state, "shifting columns", true); }

BENCH_GROWTH(BM_StaggeredOverSameColumns, 10000);
BENCH_GROWTH(BM_StaggeredShiftingColumns, 10000);

} // namespace range_union_bench_detail
