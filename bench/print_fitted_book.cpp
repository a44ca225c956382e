// Printing a fitted ledger: 300 rows by 12 columns of text, a page header
// "Page &P of &N" and a footer, two manual row breaks, fitted one page
// wide on Letter. python3-openpyxl writes the book once as .xlsx.
// FittedBookToPdf prints the loaded book to a PDF file in process (areas,
// the fitting scale, recorded pages, headers, the PDF);
// LoadAndPrintFittedBook adds the .xlsx load; the anchor
// SsconvertFittedBookToPdf has gnumeric's converter turn the same file into
// PDF, its start-up included.
// Goal: loading and printing under half the anchor.

#include "bench/XlsxApplication.h"
#include "print/Printer.h"

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace print_fitted_book_bench {

using BenchXlsx::App;

// Removed when the program ends.
std::filesystem::path WorkFolder()
{
    static const struct CFolder {
        CFolder() : path(std::filesystem::temp_directory_path() / ("brindle-bench-fitted-" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~CFolder() { std::filesystem::remove_all(path); }
        std::filesystem::path path;
    } folder;
    return folder.path;
}

const char* const kWriteLedger = R"(
import sys, openpyxl
from openpyxl.worksheet.pagebreak import Break, RowBreak
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Ledger'
for r in range(1, 301):
    for c in range(1, 13):
        ws.cell(row=r, column=c, value='R%dC%d.' % (r, c))
for c in range(1, 13):
    ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = 13
ws.oddHeader.center.text = 'Page &P of &N'
ws.oddFooter.center.text = '&A'
ws.row_breaks = RowBreak(brk=[Break(id=20), Break(id=50)])
ws.sheet_properties.pageSetUpPr.fitToPage = True
ws.page_setup.fitToWidth = 1
ws.page_setup.fitToHeight = 0
ws.page_setup.paperSize = 1
wb.save(sys.argv[1])
)";

// The book's file, written once; empty when openpyxl is missing.
const std::string& LedgerPath()
{
    static const std::string path = [] {
        const std::filesystem::path script = WorkFolder() / "ledger.py";
        const std::filesystem::path file = WorkFolder() / "ledger.xlsx";
        std::ofstream(script) << kWriteLedger;
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
        return std::system(command.c_str()) == 0 ? file.string() : std::string();
    }();
    return path;
}

Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    book->SetFullPath(std::u16string(path.begin(), path.end()));
    CXlsmStgLoader loader(*book);
    loader.Load(std::u16string(path.begin(), path.end()));
    return book;
}

// Prints the book's sheets to the file; the page count, 0 on failure.
std::size_t PrintBook(Spreadsheet::Book& book, const std::string& file)
{
    Spreadsheet::Print::Source::Book source(&book);
    PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
    PrintLib::Utils::AddSource(job, &source);
    PrintLib::CPdfTarget target(file);
    return job.Print(target).empty() ? job.PageCount() : 0;
}

void FittedBookToPdf(benchmark::State& state)
{
    if (LedgerPath().empty()) {
        state.SkipWithError("python3-openpyxl is not installed");
        return;
    }
    auto book = Load(LedgerPath());
    const std::string file = (WorkFolder() / "ours.pdf").string();
    std::size_t pages = 0;
    for (auto _ : state)
        if ((pages = PrintBook(*book, file)) == 0)
            state.SkipWithError("the PDF could not be written");
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(FittedBookToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadAndPrintFittedBook(benchmark::State& state)
{
    if (LedgerPath().empty()) {
        state.SkipWithError("python3-openpyxl is not installed");
        return;
    }
    const std::string file = (WorkFolder() / "ours.pdf").string();
    std::size_t pages = 0;
    for (auto _ : state) {
        auto book = Load(LedgerPath());
        if ((pages = PrintBook(*book, file)) == 0)
            state.SkipWithError("the PDF could not be written");
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(LoadAndPrintFittedBook)->Unit(benchmark::kMillisecond)->UseRealTime();

void SsconvertFittedBookToPdf(benchmark::State& state)
{
    if (std::system("command -v ssconvert > /dev/null 2>&1") != 0) {
        state.SkipWithError("ssconvert (gnumeric) is not installed");
        return;
    }
    if (LedgerPath().empty()) {
        state.SkipWithError("python3-openpyxl is not installed");
        return;
    }
    const std::string command = "ssconvert '" + LedgerPath() + "' '" + (WorkFolder() / "anchor.pdf").string() +
                                "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ssconvert failed");
}
BENCHMARK(SsconvertFittedBookToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace print_fitted_book_bench
