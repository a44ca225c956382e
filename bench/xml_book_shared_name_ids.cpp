// A book in the XML storage whose n sheets each hold a name of their own
// under one identifier the file gave them all (a file may repeat an
// identifier across sheets; each sheet's collection holds its own), loaded
// from its bytes by the stream load and fully calculated once, as F9 does:
// the full calculation visits the formula of every sheet's name; and a
// book whose file gives each of n identifiers to two names of the book.
// Each run at 4n should cost under six times n; the "growth" counter of
// each run is its processor time against the smallest run's.

#include "bench/Growth.h"
#include "bench/QuietApplication.h"
#include "storage/xml/book/Storage.h"

#include "foundation/BytesStream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xml_book_shared_name_ids_bench {

Spreadsheet::Application& SharedIdApp() { return BenchQuiet::App(&XmlStorage::Register); }

// n sheets, each with the name Rate under identifier 1.
std::string SharedIdBook(int n)
{
    std::string contents;
    std::string sheets;
    for (int s = 1; s <= n; ++s) {
        const std::string id = std::to_string(s);
        contents += "<Datasheet id=\"" + id + "\" name=\"S" + id + "\" />";
        sheets += "<Datasheet id=\"" + id + "\" name=\"S" + id +
                  "\"><Names><Name i=\"1\" n=\"Rate\">" + id + "</Name></Names><Cells /></Datasheet>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-ids\" serial=\"5A\"><Contents><Sheets>" +
           contents + "</Sheets></Contents><Sheets>" + sheets + "</Sheets></Book>";
}

void BM_LoadAndCalculateSharedNameIds(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string bytes = SharedIdBook(n);
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(SharedIdApp().GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes);
        if (!book->LoadFromStream(stream, u".xml", u"Bench"))
            std::abort();
        if (book->GetSheets().Count() != static_cast<std::uint32_t>(n) ||
            !book->GetSheets().Item(static_cast<std::uint32_t>(n - 1))->GetNames().ItemById(1))
            std::abort();
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "LoadAndCalculateSharedNameIds", seconds, n);
}
BENCH_GROWTH(BM_LoadAndCalculateSharedNameIds, 500);

// One sheet, and 2n book names whose identifiers 1..n the file gives twice.
std::string RepeatedIdBook(int n)
{
    std::string names;
    for (const char* pass : {"First", "Second"})
        for (int i = 1; i <= n; ++i)
            names += "<Name i=\"" + std::to_string(i) + "\" n=\"" + pass + std::to_string(i) + "\">1</Name>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-ids\" serial=\"5A\"><Contents><Sheets>"
           "<Datasheet id=\"1\" name=\"S1\" /></Sheets></Contents><Names>" +
           names + "</Names><Sheets><Datasheet id=\"1\" name=\"S1\"><Cells /></Datasheet></Sheets></Book>";
}

void BM_LoadRepeatedNameIds(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string bytes = RepeatedIdBook(n);
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(SharedIdApp().GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes);
        if (!book->LoadFromStream(stream, u".xml", u"Bench") || book->GetNames().Count() != static_cast<std::size_t>(n))
            std::abort();
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "LoadRepeatedNameIds", seconds, n);
}
BENCH_GROWTH(BM_LoadRepeatedNameIds, 4000);

} // namespace xml_book_shared_name_ids_bench
