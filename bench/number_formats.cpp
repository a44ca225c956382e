// Formatting a million values by identifier through the book's format table,
// over a mix of cached codes, beside the plain "%.14f" conversion of the same
// values in the same run. Goal: at most twice the anchor per value.

#include "workbook/formats/NumberFormatTable.h"

#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace number_formats_bench {

constexpr int kValues = 1000000;

// Amounts, percentages, dates with times and small fractions, all positive
// and negative.
const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        v.reserve(kValues);
        unsigned state = 12345;
        for (int i = 0; i < kValues; ++i) {
            state = state * 1103515245u + 12345u;
            const double r = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
            switch (i % 4) {
            case 0: v.push_back((r - 0.3) * 1e6); break;
            case 1: v.push_back(r); break;
            case 2: v.push_back(30000 + r * 20000); break;
            default: v.push_back(r * 100 - 20); break;
            }
        }
        return v;
    }();
    return values;
}

void FormatById(benchmark::State& state)
{
    auto table = Spreadsheet::MakeShared<FormatProcessor::CNumberFormats<Spreadsheet::NumberFormats>>();
    const std::vector<Spreadsheet::NumberFormats::Id> ids = {
        table->Add(u"#,##0.00"), table->Add(u"0.00%"),   table->Add(u"mm/dd/yyyy"),
        table->Add(u"h:mm:ss AM/PM"), table->Add(u"# ?\?/?\?"), 0,
    };
    const std::vector<double>& values = Values();
    Spreadsheet::FormattedValue out;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            table->FormatById(out, ids[static_cast<size_t>(i) % ids.size()], values[static_cast<size_t>(i)]);
            benchmark::DoNotOptimize(out.trailing.back().text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(FormatById)->Unit(benchmark::kMillisecond);

// The anchor: the C library's fixed-point conversion of the same values.
void PrintfAnchor(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    char buffer[400];
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            std::snprintf(buffer, sizeof buffer, "%.14f", values[static_cast<size_t>(i)]);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(PrintfAnchor)->Unit(benchmark::kMillisecond);

} // namespace number_formats_bench
