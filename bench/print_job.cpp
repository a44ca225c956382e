// Printing a sheet of 1,000 rows by 20 numbers on A4.
// PrintJobToPdf builds the job (areas, page breaks, recorded pages,
// headers) and writes it as a PDF file, in process; the anchor
// SsconvertCsvToPdf has gnumeric's converter turn the same values from CSV
// into PDF, its start-up included. PreviewPageRepaint paints the preview of
// a page whose image is already drawn.
// Goals: the job under half the anchor; a preview repaint under 16 ms.

#include "print/PreviewControl.h"
#include "print/Printer.h"

#include "drawing/DeviceContext.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/PrintSources.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Benchmarks that print or preview build a PrintScene: one sheet of numbers and a print source
// over it. The two job benchmarks hand that source to a new printer in each iteration, while the
// preview benchmark paints into an image in memory. The converter benchmark needs no scene; it
// writes the same grid as text and times a child process. Files go into one folder per process,
// which the converter benchmark deletes at its end, so it must stay the last to write there.
constexpr int kRows = 1000;
constexpr int kColumns = 20;

// Numbers the cells in row order, so no two are equal: row 2, column 3 gives 2 * 20 + 3 + 0.5 =
// 43.5. The largest, 19999.5, has six significant digits, as many as a stream writes by default,
// so the CSV holds exact values; beyond 5,000 rows the .5 would be lost.
double Value(int row, int column) { return row * kColumns + column + 0.5; }

std::filesystem::path WorkFolder()
{
    // The folder is made on the first call only; later calls return the same path even if the
    // folder has been deleted since.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("brindle-bench-print-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

struct PrintScene {
    PrintScene()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Drops the reference that came from new; the instance keeps the application alive, so app
        // is usable until the destructor clears it.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Numbers");
        book->GetSheets().Add(sheet.Get());
        sheet->GetColumns().SetWidth(0, kColumns - 1, 900);
        sheet->GetRows().SetHeight(0, kRows - 1, 200);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                sheet->GetCell(r, c, true)->SetValue(Value(r, c));
        Spreadsheet::Print::PageSettings a4 = sheet->GetPageSettings();
        a4.format = 9;
        sheet->SetPageSettings(a4);
        source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet.Get());
    }
    ~PrintScene()
    {
        // Members are destroyed only after this body has run, so the source, sheet and book are
        // let go here, while the application instance is still set.
        source = nullptr;
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }
    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Sheet> source;
};

void PrintJobToPdf(benchmark::State& state)
{
    PrintScene scene;
    const std::string file = (WorkFolder() / "job.pdf").string();
    std::size_t pages = 0;
    for (auto _ : state) {
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
        PrintLib::Utils::AddSource(job, scene.source.Get());
        PrintLib::CPdfTarget target(file);
        if (!job.Print(target).empty())
            state.SkipWithError("the PDF could not be written");
        pages = job.PageCount();
    }
    state.counters["pages"] = static_cast<double>(pages);
    // The variable only has to exist, even with an empty value, for the PDF to be kept here.
    if (!std::getenv("BRINDLE_KEEP_PDF"))
        std::filesystem::remove(file);
}
BENCHMARK(PrintJobToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The job alone: areas compiled, pages recorded, headers laid out.
void PrintJobBuild(benchmark::State& state)
{
    PrintScene scene;
    for (auto _ : state) {
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
        PrintLib::Utils::AddSource(job, scene.source.Get());
        // Asking for the page count takes the place of printing to a target, so the gap to
        // PrintJobToPdf is the cost of writing the file.
        benchmark::DoNotOptimize(job.PageCount());
    }
}
BENCHMARK(PrintJobBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void SsconvertCsvToPdf(benchmark::State& state)
{
    if (std::system("command -v ssconvert > /dev/null 2>&1") != 0) {
        state.SkipWithError("ssconvert (gnumeric) is not installed");
        return;
    }
    const std::filesystem::path csv = WorkFolder() / "numbers.csv";
    {
        // The enclosing block closes the stream, and so flushes the CSV, before the converter
        // opens it.
        std::ofstream out(csv);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                out << Value(r, c) << (c + 1 < kColumns ? ',' : '\n');
    }
    const std::string command = "ssconvert -T Gnumeric_pdf:pdf_assistant '" + csv.string() + "' '" +
                                (WorkFolder() / "anchor.pdf").string() + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ssconvert failed");
    std::filesystem::remove_all(WorkFolder());
}
// The work happens in a child process, so wall time is what covers it. The fixed count also spares
// the trial calls that would look for one, which matters because the function deletes the folder
// at its end.
BENCHMARK(SsconvertCsvToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void PreviewPageRepaint(benchmark::State& state)
{
    PrintScene scene;
    auto model = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>();
    auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>();
    model->SetOptions(options.Get());
    model->SetSize(12500, 9400); // 1200 x 900 pixels
    model->SetSource(scene.source.Get());
    PrintLib::CPreviewControl preview(
        model.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(std::vector<PrintLib::CPrinterInfo>{})));
    preview.OnAttach();
    // The image, canvas and context are declared in the order they build on each other, so they
    // are destroyed in reverse.
    Platform::ImageSurface image(1200, 900);
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    preview.Paint(dc); // the page's image is drawn once
    for (auto _ : state)
        preview.Paint(dc);
}
BENCHMARK(PreviewPageRepaint)->Unit(benchmark::kMillisecond);

} // namespace
