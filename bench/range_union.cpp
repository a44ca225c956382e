// Overlapping ranges merged into ranges that share no cell, as a conditional
// format's list of ranges is before its cells are walked: ranges staggered
// down the same columns (each starting a row below the last and reaching n
// rows on), and the same shifting across columns, at n, 2n and 4n ranges;
// and a grid of n lines (every other whole column and row of a block), whose
// pieces number the grid's holes: the merge gives up at its bound and the
// cells are asked of a cover instead, here every cell of a 1,000-row column.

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

void BM_GridOfLines(benchmark::State& state)
{
    const auto count = int(state.range(0));
    std::vector<_st_range> grid;
    for (int line = 0; line < count; line += 2) {
        grid.push_back(_st_range(_st_point(0, line), _st_point(_st_range::LastRow, line)));
        grid.push_back(_st_range(_st_point(line, 0), _st_point(line, _st_range::LastColumn)));
    }
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        const auto merged = Utils::DisjointRangesUpTo(grid, 16 * grid.size() + 1024);
        std::size_t held = 0;
        if (!merged) {
            Utils::CRangeCover cover(grid);
            for (int row = 0; row < 1000; ++row)
                held += cover.Holds(row, 1) ? 1 : 0;
        }
        seconds += BenchGrowth::ProcessSeconds() - start;
        if (merged || held != 500)
            state.SkipWithError("the grid did not fall back to the cover");
    }
    BenchGrowth::Record(state, "grid of lines", seconds, count);
}

BENCH_GROWTH(BM_StaggeredOverSameColumns, 10000);
BENCH_GROWTH(BM_GridOfLines, 4000);
BENCH_GROWTH(BM_StaggeredShiftingColumns, 10000);

} // namespace range_union_bench_detail
