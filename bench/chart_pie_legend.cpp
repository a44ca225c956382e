// A pie chart of twenty slices whose category labels are n, 2n and 4n
// characters long, laid out and painted: the legend measures each label
// and cuts it at the chart's edge. The label's length should cost about
// its length, not its length squared ("growth" under 6 at 4n).

#include "bench/Growth.h"

#include "charts/AreaView.h"
#include "charts/ChartFactory.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ChartArea.h"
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

#include <memory>
#include <string>

namespace {

namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

// The series below spells its ranges out as A1:A20 and B1:B20, so a change here has to change
// those two strings as well.
constexpr int kSlices = 20;
constexpr int kWidth = 800, kHeight = 600;

class CBenchApplication : public Spreadsheet::Application {
public:
    // Answers 0 at once, so a message raised during the run doesn't wait for a user.
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

// Labels of words, as a long category text is.
std::u16string Label(int slice, int length)
{
    // Whole phrases are added until the text is long enough, then it is cut to the exact length.
    // The slice's letter is the seventh character, so labels of seven or more characters differ:
    // slice 0 starts "Slice A", slice 19 "Slice T".
    std::u16string text;
    while (static_cast<int>(text.size()) < length)
        text += u"Slice " + std::u16string(1, char16_t(u'A' + slice)) + u" of the long label ";
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void BM_PieLegendLabels(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    auto* app = new CBenchApplication;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    // The factory has to be set before GetFactory is called, since the book, sheet, chart and
    // series below are all made through it.
    app->SetFactory(Spreadsheet::MakeShared<ChartLib::CFactory<WbLib::CFactory>>());
    Spreadsheet::Factory& factory = app->GetFactory();
    auto book = SharedPtr<Spreadsheet::Book>::Adopt(factory.CreateBook());
    auto sheet = SharedPtr<Spreadsheet::Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), 0));
    sheet->SetName(u"Sheet1");
    book->GetSheets().Add(sheet.Get());
    for (int i = 0; i < kSlices; ++i) {
        sheet->GetCell(i, 0, true)->SetValue(_st_variant(Label(i, length)));
        sheet->GetCell(i, 1, true)->SetValue(_st_variant(double(i + 1)));
    }
    auto area = SharedPtr<C::Area>::Adopt(factory.CreateArea(book.Get()));
    sheet->GetShapes().Add(SharedPtr<Spreadsheet::Shapes::Shape>(area.Get()));
    auto group = SharedPtr<C::Chart>::Adopt(factory.CreatePie());
    area->GetPlot().Insert(group);
    auto serie = SharedPtr<C::Serie>::Adopt(factory.CreateSerie());
    serie->index = 0;
    // Rows 1 to 20 of columns A and B are the cells the loop above filled at rows 0 to 19: labels
    // in column 0, values 1 to 20 in column 1.
    serie->SetCategories(SharedPtr<C::DataSet>::Adopt(factory.CreateDataSetRef(u"Sheet1!A1:A20")));
    serie->SetValues(SharedPtr<C::DataSet>::Adopt(factory.CreateDataSetRef(u"Sheet1!B1:B20")));
    serie->BindCategories();
    serie->BindValues();
    group->GetSeries().Insert(serie);
    area->SetWidth(Utils::PixelsToHiEnglishX(kWidth));
    area->SetHeight(Utils::PixelsToHiEnglishY(kHeight));
    area->GetLegend().SetLayoutMode(3); // at the right
    book->Open();
    Platform::ImageSurface image(kWidth, kHeight);
    std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    double seconds = 0;
    for (auto _ : state) {
        // A new view is built in each pass, so nothing the last view held about the labels is
        // reused. The second reading is taken before the view goes out of scope, which leaves its
        // destruction out of the sum.
        const double start = BenchGrowth::ProcessSeconds();
        ChartUI::CAreaImpl view(area.Get());
        view.OnAttach();
        view.Paint(dc);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "PieLegendLabels", seconds, length);
    // As locals these would live until the function returns, past the clearing of the application
    // instance, so they are let go by hand first.
    area = nullptr;
    sheet = nullptr;
    book = nullptr;
    Spreadsheet::Application::SetInstance(nullptr);
}
BENCH_GROWTH(BM_PieLegendLabels, 4000);

} // namespace
