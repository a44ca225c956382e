// A book edited for hours, or by a macro in a loop: row inserts that push
// formula rows off the end of the sheet, conditional formats added and
// moved by an insert, the same rows filled and deleted again and again,
// and two columns filled row by row. Each reports its time and the resident memory it leaves, at
// several sizes, so that growth with size shows.

#include "bench/RealBook.h"

#include "workbook/FormulaOwners.h"

#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Expressions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

namespace CF = Spreadsheet::ConditionalFormatting;

// Resident memory of the process, in megabytes.
double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Formula rows, each reading the value beside it, then a million rows
// inserted at the top: every formula row past row 48,576 leaves the sheet.
void InsertPushingFormulasOff(benchmark::State& state)
{
    const auto formulaRows = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchBooks::CRealBook book;
        for (int32_t r = 0; r < formulaRows; ++r) {
            book.SetValue(r, 0, _st_variant(double(r)));
            book.SetFormula(r, 1, "=A" + std::to_string(r + 1) + "*2");
        }
        book.Open();
        state.ResumeTiming();
        book.Sheet().GetRows().InsertRange(0, 1000000);
        state.PauseTiming();
        if (book.Sheet().FindCell(1000000, 1) == nullptr)
            state.SkipWithError("the first formula row did not move");
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = ResidentMegabytes();
}
BENCHMARK(InsertPushingFormulasOff)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One item a row, each with a rule formula reading one cell (the same
// text for all).
void AddItems(BenchBooks::CRealBook& book, int32_t items)
{
    Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
    for (int32_t r = 0; r < items; ++r) {
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
        item->Ranges() = {_st_range({r, 0}, {r, 3})};
        book.Sheet().GetConditionalFormats().Add(item);
        const std::int32_t index = book.Book().GetExpressions().Add();
        auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book.Book().GetExpressions().Item(static_cast<unsigned>(index)));
        expression.SetSheet(book.Sheet().SheetIndex());
        expression.SetFormula(u"=$E$1>0");
        auto rule = Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(factory.CreateFormula());
        static_cast<CF::Rules::Formula&>(*rule).SetFormula(&expression);
        item->GetRules().Add(rule);
    }
}

void AddConditionalFormats(benchmark::State& state)
{
    const auto items = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchBooks::CRealBook book;
        book.Open();
        state.ResumeTiming();
        AddItems(book, items);
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["rss_mb"] = ResidentMegabytes();
}
BENCHMARK(AddConditionalFormats)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A row inserted at the top moves every item.
void InsertRowWithConditionalFormats(benchmark::State& state)
{
    const auto items = static_cast<int32_t>(state.range(0));
    BenchBooks::CRealBook book;
    book.Open();
    AddItems(book, items);
    for (auto _ : state)
        book.Sheet().GetRows().InsertRange(0, 1);
    state.counters["rss_mb"] = ResidentMegabytes();
}
BENCHMARK(InsertRowWithConditionalFormats)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 200 cells (values and formulas over 20 rows) filled and their rows
// deleted, again and again: the memory of the deleted rows serves the next
// pass, so the resident size stays where the first pass left it.
void FillAndDeleteRows(benchmark::State& state)
{
    const auto passes = static_cast<int32_t>(state.range(0));
    BenchBooks::CRealBook book;
    book.Open();
    auto pass = [&] {
        for (int32_t r = 0; r < 20; ++r)
            for (int32_t c = 0; c < 10; ++c) {
                if (c % 2 == 0)
                    book.SetValue(r, c, _st_variant(double(r * c)));
                else
                    book.SetFormula(r, c, "=A" + std::to_string(r + 1) + "+1");
            }
        book.Sheet().GetRows().RemoveRange(0, 20);
    };
    pass();
    const double first = ResidentMegabytes();
    for (auto _ : state)
        for (int32_t i = 0; i < passes; ++i)
            pass();
    state.SetItemsProcessed(state.iterations() * passes * 200);
    state.counters["rss_growth_mb"] = ResidentMegabytes() - first;
}
BENCHMARK(FillAndDeleteRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A value in A and "=A<r>*2" in B, typed row by row into an open book in
// automatic mode: each new formula joins the engine's reader lists instead
// of making the next calculation walk the whole book.
void FillColumnsRowByRow(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchBooks::CRealBook book;
        book.Open();
        state.ResumeTiming();
        for (int32_t r = 0; r < rows; ++r) {
            book.SetValue(r, 0, _st_variant(double(r)));
            book.SetFormula(r, 1, "=A" + std::to_string(r + 1) + "*2");
        }
        state.PauseTiming();
        const _st_variant last = book.Value(rows - 1, 1);
        if (!last.IsNumber() || last.ToDouble() != 2.0 * (rows - 1))
            state.SkipWithError("the last formula row is wrong");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rss_mb"] = ResidentMegabytes();
}
BENCHMARK(FillColumnsRowByRow)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
