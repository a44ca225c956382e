// A book of 1,000,000 cells (100,000 rows of 4 number, 3 text and 3
// formula columns) saved by the XML book storage and loaded from those bytes
// by the storage's stream load (parse and build the model, without the open
// sequence), and opened from a file as the user opens a book (the load and
// the open sequence). Beside them, libxml2's text reader visits every node
// and attribute of the same bytes: the bare parse our load is measured
// against.

#include "bench/QuietApplication.h"
#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "workbook/Cell.h"
#include "workbook/Factory.h"
#include "workbook/Guards.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace xml_book_cells_bench {

constexpr int Rows = 100'000;
constexpr int Columns = 10;
constexpr double Cells = double(Rows) * Columns;

class CBytesStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit CBytesStream(const std::vector<std::uint8_t>& bytes) : Spreadsheet::Stream(u"bench"), m_bytes(bytes) {}
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<const Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_position = 0;
};

Spreadsheet::Application& App() { return BenchQuiet::App(&XmlStorage::Register); }

Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook()
{
    return Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
}

Spreadsheet::Datasheet& FirstSheet(Spreadsheet::Book& book)
{
    for (unsigned index = 0; index < book.GetSheets().Count(); ++index)
        if (auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index)))
            return *sheet;
    std::abort();
}

// The generated book: numbers in A:D, texts in E:G, formulas in H:J, each
// formula relative to its own row.
Spreadsheet::SharedPtr<Spreadsheet::Book> GeneratedBook()
{
    auto book = NewBook();
    const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-0001\" serial=\"5A\">"
                              "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents></Book>";
    const std::vector<std::uint8_t> emptyBytes(empty.begin(), empty.end());
    CBytesStream stream(emptyBytes);
    if (!book->LoadFromStream(stream, u".xml", u"Bench"))
        std::abort();
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    // Filled with calculation off: each value would otherwise recalculate
    // the formulas already there, and the fill never ends.
    const SpreadsheetExtractors::CCalculationLock calculation(book.Get());
    const char16_t* formulas[] = {u"=A1*2+B1", u"=SUM(A1:D1)", u"=IF(C1>D1,H1,I1)"};
    std::vector<std::vector<std::uint8_t>> packed;
    for (int column = 0; column < 3; ++column) {
        auto* cell = WbLib::CCell::Of(sheet.GetCell(0, 7 + column, true));
        cell->SetFormula(formulas[column]);
        const Packed::CArray items = cell->PackedFormula();
        packed.emplace_back(items.data, items.data + items.length);
    }
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < 4; ++column)
            sheet.GetCell(row, column, true)->SetValue(_st_variant(row * 0.25 + column));
        for (int column = 4; column < 7; ++column)
            sheet.GetCell(row, column, true)->SetValue(_st_variant(u"item " + std::u16string(1, u'A' + column) +
                                                                   std::u16string(1, u'0' + row % 10)));
        if (row == 0)
            continue;
        for (int column = 0; column < 3; ++column)
            WbLib::CCell::Of(sheet.GetCell(row, 7 + column, true))
                ->SetPackedFormula(packed[column].data(), static_cast<std::uint32_t>(packed[column].size()));
    }
    return book;
}

const std::vector<std::uint8_t>& SavedBytes()
{
    static const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*GeneratedBook(), false);
    return bytes;
}

void Report(benchmark::State& state, std::size_t bytes)
{
    state.counters["cells/s"] = benchmark::Counter(Cells * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/cell"] = double(bytes) / Cells;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_SaveMillionCells(benchmark::State& state)
{
    auto book = GeneratedBook();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, size);
}

void BM_LoadMillionCells(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SavedBytes();
    XmlStorage::CStorage storage;
    for (auto _ : state) {
        state.PauseTiming();
        auto book = NewBook();
        CBytesStream stream(bytes);
        state.ResumeTiming();
        if (!storage.LoadFromStream(stream, *book))
            state.SkipWithError("the saved book did not load");
        state.PauseTiming();
        if (FirstSheet(*book).CellCount() != static_cast<std::uint32_t>(Cells))
            state.SkipWithError("the loaded book lacks cells");
        book = nullptr;  // tearing the book down is not loading it
        state.ResumeTiming();
    }
    Report(state, bytes.size());
}

// The bytes as a book file, for the user's open; removed at exit.
struct CSavedFile {
    CSavedFile() : path(Platform::TempFolder() + "bench-xml-book-" + std::to_string(::getpid()) + ".xml")
    {
        const std::vector<std::uint8_t>& bytes = SavedBytes();
        if (Platform::ReplaceFile(path, bytes.data(), bytes.size()) != 0)
            std::abort();
    }
    ~CSavedFile() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& SavedPath()
{
    static const CSavedFile file;
    return file.path;
}

void BM_OpenMillionCellsFromPath(benchmark::State& state)
{
    const std::string& path = SavedPath();
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        state.PauseTiming();
        auto book = NewBook();
        state.ResumeTiming();
        if (!book->LoadFromPath(wide))
            state.SkipWithError("the saved book did not open");
        state.PauseTiming();
        book = nullptr;
        state.ResumeTiming();
    }
    Report(state, SavedBytes().size());
}

void BM_Libxml2ReaderSameBytes(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SavedBytes();
    for (auto _ : state) {
        xmlTextReaderPtr reader = xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<int>(bytes.size()), nullptr, nullptr, 0);
        std::size_t visited = 0;
        int status = 0;
        while ((status = xmlTextReaderRead(reader)) == 1) {
            benchmark::DoNotOptimize(xmlTextReaderConstName(reader));
            ++visited;
            while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
                benchmark::DoNotOptimize(xmlTextReaderConstName(reader));
                benchmark::DoNotOptimize(xmlTextReaderConstValue(reader));
                ++visited;
            }
        }
        xmlFreeTextReader(reader);
        if (status != 0)
            state.SkipWithError("libxml2 refused the saved book");
        benchmark::DoNotOptimize(visited);
    }
    Report(state, bytes.size());
}

// Resident size in MB from /proc/self/status: "VmRSS" now, "VmHWM" the
// highest since the process started or the last ResetPeakResident.
double ResidentMegabytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kilobytes = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kilobytes = std::atof(line + length + 1);
    std::fclose(status);
    return kilobytes / 1024;
}

void ResetPeakResident()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// One cell whose text attribute is 100 MB, opened from its file as the user
// opens a book. "load MB" is the highest resident size during the open less
// the size before it (the file's bytes, the cell's text and whatever the
// load keeps on the way); "peak MB" is the process's, so this one runs
// first.
void BM_LoadHundredMegabyteAttribute(benchmark::State& state)
{
    const std::string path = Platform::TempFolder() + "bench-xml-attribute-" + std::to_string(::getpid()) + ".xml";
    std::size_t size = 0;
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-0002\" serial=\"5A\">"
                                 "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents><Sheets>"
                                 "<Datasheet id=\"1\" name=\"Sheet1\"><Cells><c c=\"0\" r=\"0\" s=\"";
        const std::string tail = "\" /></Cells></Datasheet></Sheets></Book>";
        std::string bytes = head;
        bytes.resize(head.size() + (100u << 20), 'x');
        bytes += tail;
        size = bytes.size();
        if (Platform::ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != 0)
            std::abort();
    }
    const std::u16string wide(path.begin(), path.end());
    double load = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto book = NewBook();
        const double before = ResidentMegabytes("VmRSS");
        ResetPeakResident();
        state.ResumeTiming();
        if (!book->LoadFromPath(wide))
            state.SkipWithError("the book did not open");
        state.PauseTiming();
        load = std::max(load, ResidentMegabytes("VmHWM") - before);
        if (FirstSheet(*book).GetCell(0, 0, false)->Value().GetString().size() != (100u << 20))
            state.SkipWithError("the text lost characters");
        book = nullptr;
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.counters["load MB"] = load;
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024;
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

BENCHMARK(BM_LoadHundredMegabyteAttribute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveMillionCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMillionCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMillionCellsFromPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ReaderSameBytes)->Unit(benchmark::kMillisecond);

} // namespace xml_book_cells_bench
