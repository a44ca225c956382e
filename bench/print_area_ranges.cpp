// A print area of n, 2n and 4n ranges on a sheet of four text boxes a
// range, each range a block of cells of its own with its boxes in it: every
// range is compiled to its pages. A range should cost its own cells and the
// boxes it meets, not every box of the sheet ("growth" under 6 at 4n).

#include "bench/Growth.h"

#include "print/Printer.h"
#include "proxies/ControlProxyFactory.h"

#include "formula/AreaList.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Shape.h"
#include "model/Anchors.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kShapesPerRange = 4;

void BM_PrintAreaRanges(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    // The program's views: each box printed is drawn by its own.
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
    sheet->SetName(u"Sheet1");
    book->GetSheets().Add(sheet.Get());
    // Range k holds rows 4k to 4k + 2 of columns A:C; box j stands in the
    // range j / 4.
    std::vector<_st_ref> areas;
    for (int k = 0; k < n; ++k) {
        areas.emplace_back(sheet->SheetIndex(), _st_range({4 * k, 0}, {4 * k + 2, 2}));
        sheet->GetCell(4 * k, 0, true)->SetValue(_st_variant(double(k)));
    }
    for (int j = 0; j < kShapesPerRange * n; ++j) {
        const int row = 4 * (j / kShapesPerRange) + 1;
        auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Text);
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(row, 0, 1, 0));
        shape->GetTransformation().extentWidth = 300 * 9144 / 10;
        shape->GetTransformation().extentHeight = 100 * 9144 / 10;
        sheet->GetShapes().Add(shape);
    }
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
    name->SetName(u"_xlnm.Print_Area");
    name->SetValue(FunctionFactory::MakeAreaList(areas));
    sheet->GetNames().Add(name);
    double seconds = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        std::vector<CstSharedPtr<PrintLib::CArea>> compiled;
        PrintLib::CPrintSourceSheet(sheet.Get()).GetAreas(compiled);
        pages = 0;
        for (const auto& area : compiled) {
            area->Compile();
            pages += area->PageCount();
        }
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    state.counters["pages"] = double(pages);
    BenchGrowth::Record(state, "PrintAreaRanges", seconds, n);
    name = nullptr;
    sheet = nullptr;
    book = nullptr;
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    Spreadsheet::Application::SetInstance(nullptr);
}
BENCH_GROWTH(BM_PrintAreaRanges, 100);

} // namespace
