// Names added one by one to an open book, as a macro's Names.Add adds them
// (each under the book's next identifier), at n, 2n and 4n. Each added name
// looks for a placeholder of its text that formulas made before it was
// defined; adding 4n should cost under six times n. And one name defined,
// given a new definition and deleted a hundred times under its few readers
// in a book of n other formulas: each step costs its readers, so the run
// should not grow with n. The "growth" counter of each run is its
// processor time against the smallest run's.

#include "bench/Growth.h"
#include "bench/RealBook.h"

#include "model/Names.h"

#include <benchmark/benchmark.h>

#include <string>

namespace names_added_bench {

void BM_AddNamesToAnOpenBook(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        BenchBooks::CRealBook book;
        book.Open();
        Spreadsheet::Book& made = book.Book();
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < n; ++k) {
            auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
                Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(made.NewNameId()));
            name->SetName(u"Name" + Utils::DecodeUtf8(std::to_string(k)));
            name->SetValue(_st_variant(double(k)));
            made.GetNames().Add(name);
        }
        seconds += BenchGrowth::ProcessSeconds() - start;
        if (made.GetNames().Count() != static_cast<std::size_t>(n))
            state.SkipWithError("names missing");
    }
    BenchGrowth::Record(state, "AddNamesToAnOpenBook", seconds, n);
}
BENCH_GROWTH(BM_AddNamesToAnOpenBook, 5000);

void BM_DefineRedefineDeleteUnderFewReaders(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        BenchBooks::CRealBook book;
        for (int row = 0; row < n; ++row) {
            book.SetValue(row, 0, _st_variant(double(row)));
            book.SetFormula(row, 1, "=A" + std::to_string(row + 1) + "*2");
        }
        const char* const readers[] = {"=SUM(Rate)", "=ROWS(Rate)", "=IF(A1>0,INDEX(Rate,1,1),0)",
                                       "=SUM(OFFSET(Rate,1,0))", "=C1+C2"};
        for (int k = 0; k < 5; ++k)
            book.SetFormula(k, 2, readers[k]);
        book.Open();
        Spreadsheet::Book& made = book.Book();
        const double start = BenchGrowth::ProcessSeconds();
        for (int round = 0; round < 100; ++round) {
            auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
                Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(made.NewNameId()));
            name->SetName(u"Rate");
            made.GetNames().Add(name);
            name->SetFormula(u"=Sheet1!$A$1:$A$3");
            name->SetFormula(u"=Sheet1!$A$2:$A$" + Utils::DecodeUtf8(std::to_string(3 + round % 5)));
            made.Calculate(false, Spreadsheet::Book::NoSheet);
            made.GetNames().Remove(name->Identifier());
        }
        seconds += BenchGrowth::ProcessSeconds() - start;
        if (book.Value(1, 2) != _st_variant(Spreadsheet::ErrorName))
            state.SkipWithError("a reader kept the deleted name's value");
    }
    BenchGrowth::Record(state, "DefineRedefineDeleteUnderFewReaders", seconds, n);
}
BENCH_GROWTH(BM_DefineRedefineDeleteUnderFewReaders, 20000);

} // namespace names_added_bench
