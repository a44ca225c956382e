// A user-form list box whose RowSource spans 10,000 rows by 3 columns: the
// first fill of its rows from the cells, and the refresh every recalculation
// of the book brings (one cell changed, one formula recalculated). Anchored
// by the bare copy of the same 30,000 cell values into a vector.

#include "bench/RealBook.h"

#include "views/CellLinks.h"

#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Project.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace form_list_rows_bench_detail {

constexpr std::int32_t Rows = 10000;

using CBoundList = SpreadsheetControls::CControlSource<
    SpreadsheetControls::CRowSource<SpreadsheetControls::CFormControlLink<Spreadsheet::Vba::Controls::List>>>;

// A = n, B = "item n", C = A * 2, on an opened book with a form holding the
// list.
struct CListBench {
    CListBench()
    {
        for (std::int32_t row = 0; row < Rows; ++row) {
            book.SetValue(row, 0, double(row + 1));
            book.SetValue(row, 1, _st_variant(u"item " + Utils::DecodeUtf8(std::to_string(row + 1))));
            book.SetFormula(row, 2, "=A" + std::to_string(row + 1) + "*2");
        }
        book.Open();
        form = Spreadsheet::MakeShared<Spreadsheet::Vba::Form>();
        form->SetClassName(u"Picker");
        book.Book().GetProject().Forms().Insert(form);
        list = Spreadsheet::SharedPtr<CBoundList>::Adopt(new CBoundList);
        form->Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(list.Get()));
    }

    BenchBooks::CRealBook book;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Form> form;
    Spreadsheet::SharedPtr<CBoundList> list;
};

const char16_t* const Source = u"Sheet1!A1:C10000";

} // namespace form_list_rows_bench_detail

using namespace form_list_rows_bench_detail;

static void BM_ListFirstFill(benchmark::State& state)
{
    CListBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.list->SetRowSource(u"");
        state.ResumeTiming();
        bench.list->SetRowSource(Source);
    }
    if (bench.list->Rows()->Count() != Rows || bench.list->Rows()->Item(Rows - 1)->Value(2).ToDouble() != 2.0 * Rows)
        state.SkipWithError("the list does not hold the range");
}
BENCHMARK(BM_ListFirstFill)->Unit(benchmark::kMillisecond);

static void BM_ListRefreshAfterRecalculation(benchmark::State& state)
{
    CListBench bench;
    bench.list->SetRowSource(Source);
    bench.list->Rows()->SetListIndex(5);
    double value = 0;
    for (auto _ : state)
        bench.book.SetValue(0, 0, ++value);
    if (bench.list->Rows()->Item(0)->Value(2).ToDouble() != 2 * value || bench.list->Rows()->ListIndex() != 5)
        state.SkipWithError("the refresh did not show the new value");
}
BENCHMARK(BM_ListRefreshAfterRecalculation)->Unit(benchmark::kMillisecond);

// The floor: the same cells read into a vector.
static void BM_CopyCellsAnchor(benchmark::State& state)
{
    CListBench bench;
    std::vector<_st_variant> values(std::size_t(Rows) * 3);
    for (auto _ : state) {
        for (std::int32_t row = 0; row < Rows; ++row)
            for (std::int32_t column = 0; column < 3; ++column)
                if (const Spreadsheet::Cell* cell = bench.book.Sheet().FindCell(row, column))
                    values[std::size_t(row) * 3 + column] = cell->Value();
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_CopyCellsAnchor)->Unit(benchmark::kMillisecond);
