// A line chart of 10,000 points with their square markers, repainted (paint
// only) on a 1920 x 1080 image. The anchor draws the same squares and one
// polyline straight with Cairo, so the chart's own cost shows as the ratio.
// Beside them: the refresh after one source cell changes (the chart reads
// its cells again, lays out and repaints). Goal: a repaint under 16 ms and
// within 2 times the anchor.

#include "charts/AreaView.h"
#include "charts/ChartFactory.h"
#include "charts/Plot.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

// Shared by the cell fill, the anchor's points and the wrap of the refresh loop. The range text
// A1:A10000 repeats the number by hand, so both must change together.
constexpr int kPoints = 10000;
constexpr int kWidth = 1920, kHeight = 1080;

class CBenchApplication : public Spreadsheet::Application {
public:
    // Answers 0 at once without showing anything, so a message box cannot stop an unattended run.
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

// The sine repeats about every 628 points and i % 7 adds a small sawtooth, so neighbouring points
// differ. Values stay between 10 and 96; ValueAt(0) is 50.
double ValueAt(int i) { return 50 + 40 * std::sin(i * 0.01) + (i % 7); }

// Builds a one-sheet book whose column A feeds a single line series, with a view attached to the
// chart. It installs itself through the static application instance, so two must not be alive at
// once: destroying one would clear the instance for the other.
struct LineChartBook {
    LineChartBook()
    {
        app = new CBenchApplication;
        Spreadsheet::Application::SetInstance(app);
        // Gives up the reference that came from new. The pointer is still used below, which relies
        // on the instance installed above keeping the object alive.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<ChartLib::CFactory<WbLib::CFactory>>());
        Spreadsheet::Factory& factory = app->GetFactory();
        book = SharedPtr<Spreadsheet::Book>::Adopt(factory.CreateBook());
        sheet = SharedPtr<Spreadsheet::Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        for (int i = 0; i < kPoints; ++i)
            sheet->GetCell(i, 0, true)->SetValue(_st_variant(ValueAt(i)));
        area = SharedPtr<C::Area>::Adopt(factory.CreateArea(book.Get()));
        sheet->GetShapes().Add(SharedPtr<Spreadsheet::Shapes::Shape>(area.Get()));
        // The two axes name each other by id, 1 crossing 2 and 2 crossing 1. The group further
        // down picks its axes by the same ids, so a changed id must change in all three places.
        auto category = SharedPtr<C::Axis>::Adopt(factory.CreateAxisCat());
        category->id = 1;
        category->crossAx = 2;
        category->SetLayoutMode(2);
        auto value = SharedPtr<C::Axis>::Adopt(factory.CreateAxisVal());
        value->id = 2;
        value->crossAx = 1;
        value->SetLayoutMode(3);
        area->GetPlot().CategoryAxes().Insert(category);
        area->GetPlot().ValueAxes().Insert(value);
        auto group = SharedPtr<C::Chart>::Adopt(factory.CreateLine());
        area->GetPlot().Insert(group);
        group->SetCategoryAxis(1);
        group->SetValueAxis(2);
        auto serie = SharedPtr<C::Serie>::Adopt(factory.CreateSerie());
        serie->index = 0;
        // The sheet name here must match the one given to SetName above.
        serie->SetValues(SharedPtr<C::DataSet>::Adopt(factory.CreateDataSetRef(u"Sheet1!A1:A10000")));
        serie->BindValues();
        group->GetSeries().Insert(serie);
        // Sized from the same pixel constants as the benchmark's image, so the chart and its
        // target agree.
        area->SetWidth(Utils::PixelsToHiEnglishX(kWidth));
        area->SetHeight(Utils::PixelsToHiEnglishY(kHeight));
        book->Open();
        view = std::make_unique<ChartUI::CAreaImpl>(area.Get());
        view->OnAttach();
    }
    ~LineChartBook()
    {
        // The view goes first because it was built on a raw pointer to the area. The application
        // is uninstalled last, after the model objects have been let go.
        view.reset();
        area = nullptr;
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    CBenchApplication* app;
    SharedPtr<Spreadsheet::Book> book;
    SharedPtr<Spreadsheet::Datasheet> sheet;
    SharedPtr<C::Area> area;
    std::unique_ptr<ChartUI::CAreaImpl> view;
};

void BM_LineChartRepaint(benchmark::State& state)
{
    LineChartBook chart;
    Platform::ImageSurface image(kWidth, kHeight);
    std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    for (auto _ : state) {
        // The clear is timed with the paint, as the anchor times its own cairo_paint. Building the
        // book stays outside the loop.
        image.Fill(0xFFFFFFFF);
        chart.view->Paint(dc);
    }
}
BENCHMARK(BM_LineChartRepaint)->Unit(benchmark::kMillisecond);

// The same squares and polyline straight with Cairo.
void BM_LineChartAnchor(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    std::vector<std::pair<double, double>> points;
    // Keeps all points inside the image: x runs from about 60.1 to 1899.9, and a value of 50 lands
    // at y = 1080 - 40 - 450 = 590.
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(60 + (kWidth - 80) * (i + 0.5) / kPoints, kHeight - 40 - ValueAt(i) * 9);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.27, 0.45, 0.77);
        cairo_set_line_width(cr, 2.25);
        // Each point gets its own fill, and each after the first its own stroke back to the
        // previous point. Fill and stroke both clear the current path, so no shape carries over
        // into the next.
        for (std::size_t i = 0; i < points.size(); ++i) {
            cairo_rectangle(cr, points[i].first - 2.5, points[i].second - 2.5, 5, 5);
            cairo_fill(cr);
            if (i > 0) {
                cairo_move_to(cr, points[i - 1].first, points[i - 1].second);
                cairo_line_to(cr, points[i].first, points[i].second);
                cairo_stroke(cr);
            }
        }
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_LineChartAnchor)->Unit(benchmark::kMillisecond);

// One source cell changes: the chart reads its cells, lays out again and
// repaints.
void BM_LineChartRefreshAfterOneCell(benchmark::State& state)
{
    LineChartBook chart;
    Platform::ImageSurface image(kWidth, kHeight);
    std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    int n = 0;
    for (auto _ : state) {
        // On the first pass each cell rises by exactly 1, row 0 from 50 to 51. After 10,000
        // iterations the row wraps to 0 while ValueAt goes on with n, so the cell still gets a new
        // value.
        chart.sheet->GetCell(n % kPoints, 0, true)->SetValue(_st_variant(ValueAt(n) + 1));
        ++n;
        image.Fill(0xFFFFFFFF);
        chart.view->Paint(dc);
    }
}
BENCHMARK(BM_LineChartRefreshAfterOneCell)->Unit(benchmark::kMillisecond);

} // namespace
