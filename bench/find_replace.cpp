// The tool windows' work on a layered book: Find Next over 100,000 text
// cells whose only match is the last (goal: one frame, 16 ms), Replace All
// over 10,000 matching cells (goal: under 1 s), and the calculation
// inspector expanding a formula of hundreds of parts (goal: 16 ms for the
// largest a cell holds).

#include "tools/FindAndReplace.h"
#include "tools/ToolWindowCalcTree.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/Tree.h"
#include "workbook/Factory.h"
#include "workbook/extractors/Selection.h"

#include <benchmark/benchmark.h>

#include <string>

namespace find_replace_bench_detail {

// An application with a book of one sheet and its window, silent.
class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 1; }
};

struct CBenchBook {
    CBenchBook()
    {
        auto* app = new CQuietApplication;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        book->Open();
        book->GetWindows().Add(app->GetFactory().CreateWindow(*book));
        app->SetActiveBook(book.Get());
        window = book->ActiveWindow();
    }
    ~CBenchBook()
    {
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }
    void Fill(int rows, const std::u16string& text)
    {
        for (int row = 0; row < rows; ++row)
            sheet->GetCell(row, 0, true)->SetValue(_st_variant(text));
    }
    void SelectFirst() { SpreadsheetExtractors::SelectInWindow(*window, _st_ref(0, 0, 0)); }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::Window* window = nullptr;
};

void FindNextOver100000Cells(benchmark::State& state)
{
    CBenchBook bench;
    bench.Fill(100000, u"plain text");
    bench.sheet->GetCell(99999, 0, true)->SetValue(_st_variant(std::u16string(u"the needle")));
    for (auto _ : state) {
        bench.SelectFirst();
        const _st_ref found = Tools::FindAndReplace::FindNextInWindow(*bench.window, u"needle");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(FindNextOver100000Cells)->Unit(benchmark::kMillisecond);

void ReplaceAllOver10000Cells(benchmark::State& state)
{
    CBenchBook bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Fill(10000, u"alpha");
        bench.SelectFirst();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tools::FindAndReplace::ReplaceAllInWindow(*bench.window, u"alpha", u"beta"));
    }
}
BENCHMARK(ReplaceAllOver10000Cells)->Unit(benchmark::kMillisecond);

void InspectorExpandsAThousandPartFormula(benchmark::State& state)
{
    const int kInspectorOperands = static_cast<int>(state.range(0));
    CBenchBook bench;
    for (int row = 0; row < 3; ++row)
        bench.sheet->GetCell(row, 0, true)->SetValue(_st_variant(row + 1.0));
    std::u16string formula = u"=A1";
    // n operands and about n calls (products nested in a sum); 300 is
    // near what the formula compiler takes.
    for (int i = 0; i < kInspectorOperands - 1; ++i)
        formula += i % 2 ? u"*A2" : u"+A3";
    bench.sheet->GetCell(0, 3, true)->SetFormula(formula);
    Tools::CCalcInspectorDlg inspector;
    for (auto _ : state) {
        inspector.Inspect(bench.book.Get(), _st_ref(0, 0, 3));
        inspector.Reload();
        if (inspector.TreeModel().Items().Count() == 0) {
            state.SkipWithError("the formula did not compile");
            break;
        }
        Spreadsheet::Vba::Controls::TreeItem* root = inspector.TreeModel().Items().Item(0).Get();
        root->SetExpanded(true);
        benchmark::DoNotOptimize(root->Children().Count());
    }
}
BENCHMARK(InspectorExpandsAThousandPartFormula)->Arg(100)->Arg(250)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace find_replace_bench_detail
