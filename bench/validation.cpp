// Finding the validation rule of a cell on a sheet with many rules: small
// blocks down the sheet, a few whole columns, and nested overrides. Then the
// growth over n, 2n and 4n rules of finding cells among whole-column rules
// and of registering every rule again, as moving rows or columns does.

#include "bench/Growth.h"
#include "model/ValidationRules.h"

#include <benchmark/benchmark.h>

using namespace Spreadsheet;

namespace {

Validation::Rules MakeRules(int blocks)
{
    Validation::Rules rules(nullptr);
    for (int i = 0; i < blocks; ++i) {
        auto rule = MakeShared<Validation::RuleNumber>();
        rule->SetSheetIndex(1);
        rule->SetRanges({_st_range({i * 10, 0}, {i * 10 + 8, 5})});
        rules.Add(rule);
        if (i % 50 == 0) {
            auto inner = MakeShared<Validation::RuleList>();
            inner->SetSheetIndex(1);
            inner->SetRanges({_st_range({i * 10 + 2, 2}, {i * 10 + 3, 3})});
            rules.Add(inner);
        }
    }
    for (int column = 10; column < 14; ++column) {
        auto rule = MakeShared<Validation::RuleDate>();
        rule->SetSheetIndex(1);
        rule->SetRanges({_st_range::EntireColumns(column)});
        rules.Add(rule);
    }
    return rules;
}

void FindRule(benchmark::State& state)
{
    const Validation::Rules rules = MakeRules(static_cast<int>(state.range(0)));
    const int32_t rows = static_cast<int32_t>(state.range(0)) * 10;
    int32_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rules.Find(_st_address{1, {row, 3}}));
        benchmark::DoNotOptimize(rules.Find(_st_address{1, {row, 12}}));
        row = (row + 7919) % rows;
    }
}
BENCHMARK(FindRule)->Arg(100)->Arg(10000);

// n rules, each over a whole column of its own: 200,000 cells found.
void BM_FindAmongColumns(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Validation::Rules rules(nullptr);
    for (int column = 0; column < n; ++column) {
        auto rule = MakeShared<Validation::RuleNumber>();
        rule->SetSheetIndex(1);
        rule->SetRanges({_st_range::EntireColumns(column)});
        rules.Add(rule);
    }
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 200000; ++k)
            benchmark::DoNotOptimize(rules.Find(_st_address{1, {k * 7 % 100000, k * 7919 % n}}));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "FindAmongColumns", seconds, n);
}
BENCH_GROWTH(BM_FindAmongColumns, 2000);

// n rules over blocks down two columns, each registered again once.
void BM_ReindexEach(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Validation::Rules rules(nullptr);
    for (int i = 0; i < n; ++i) {
        auto rule = MakeShared<Validation::RuleNumber>();
        rule->SetSheetIndex(1);
        rule->SetRanges({_st_range({2 * i, 0}, {2 * i + 1, 1})});
        rules.Add(rule);
    }
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (const SharedPtr<Validation::Rule>& rule : rules)
            rules.Reindex(*rule);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "ReindexEach", seconds, n);
}
BENCH_GROWTH(BM_ReindexEach, 4000);

} // namespace
