// VBA reaching cells through Range objects, on a book loaded through the XML
// storage with manual calculation: a 1,000 x 100 block written cell by cell
// through Cells(i, j).Value and read back, the same block through one 2-D
// array both ways, and one calculation of a SUM over the block at the end.
// Anchored in the same run by the same writes through the cell API from C++.

#include "bench/VbaBook.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"

#include <benchmark/benchmark.h>

namespace range_cells_bench_detail {

constexpr int Rows = 1000;
constexpr int Columns = 100;

const char* const Programs =
    "Function WriteCells()\n"
    "    Dim i As Long, j As Long\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            Cells(i, j).Value = i + j\n        Next\n    Next\n"
    "    WriteCells = 1\n"
    "End Function\n"
    "Function ReadCells()\n"
    "    Dim i As Long, j As Long, s As Double\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            s = s + Cells(i, j).Value\n        Next\n    Next\n"
    "    ReadCells = s\n"
    "End Function\n"
    "Function WriteArray()\n"
    "    Dim v(1 To 1000, 1 To 100), i As Long, j As Long\n"
    "    For i = 1 To 1000\n        For j = 1 To 100\n            v(i, j) = i + j\n        Next\n    Next\n"
    "    Range(\"A1:CV1000\").Value = v\n"
    "    WriteArray = 1\n"
    "End Function\n"
    "Function ReadArray()\n"
    "    Dim v\n"
    "    v = Range(\"A1:CV1000\").Value\n"
    "    ReadArray = v(1000, 100)\n"
    "End Function\n";

// The sum of i + j over the block.
constexpr double BlockSum = 100.0 * (1000.0 * 1001.0 / 2) + 1000.0 * (100.0 * 101.0 / 2);

// The book with the procedures above, in manual calculation.
class CBenchBook : public BenchBooks::CVbaBook {
public:
    CBenchBook() : CVbaBook(Programs)
    {
        book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    }
};

void Check(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("wrong result");
}

void BM_CellsWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        Check(state, bench.Ready() && bench.Call(u"WriteCells") == 1);
        Check(state, bench.Call(u"ReadCells") == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

void BM_ArrayWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        Check(state, bench.Ready() && bench.Call(u"WriteArray") == 1);
        Check(state, bench.Call(u"ReadArray") == 1100);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

// The writes through the array, then one calculation of a SUM over them.
void BM_ArrayWriteThenCalculate(benchmark::State& state)
{
    CBenchBook bench;
    Spreadsheet::Cell* total = bench.sheet ? bench.sheet->GetCell(Rows + 1, 0, true) : nullptr;
    if (!total) {
        state.SkipWithError("no sheet");
        return;
    }
    total->SetFormula(u"=SUM(A1:CV1000)");
    for (auto _ : state) {
        Check(state, bench.Call(u"WriteArray") == 1);
        bench.book->Calculate(false, Spreadsheet::Book::NoSheet);
        Check(state, total->Value().ToDouble() == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

// The anchor: the same writes and reads through the cell API.
void BM_CellApiWriteRead(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        for (int i = 1; i <= Rows; ++i)
            for (int j = 1; j <= Columns; ++j)
                bench.sheet->GetCell(i - 1, j - 1, true)->SetValue(_st_variant(static_cast<double>(i + j)));
        double sum = 0;
        for (int i = 0; i < Rows; ++i)
            for (int j = 0; j < Columns; ++j)
                sum += bench.sheet->FindCell(i, j)->Value().ToDouble();
        Check(state, sum == BlockSum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * Rows * Columns);
}

} // namespace range_cells_bench_detail

using namespace range_cells_bench_detail;

BENCHMARK(BM_CellsWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWriteThenCalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellApiWriteRead)->Unit(benchmark::kMillisecond);
