// Names added one by one to an open book, as a macro's Names.Add adds them
// (each under the book's next identifier), at n, 2n and 4n. Each added name
// looks for a placeholder of its text that formulas made before it was
// defined; adding 4n should cost under six times n. The "growth" counter
// of each run is its processor time against the smallest run's.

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

} // namespace names_added_bench
