// Finding the validation rule of a cell on a sheet with many rules: small
// blocks down the sheet, a few whole columns, and nested overrides.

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

} // namespace
