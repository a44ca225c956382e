// Committed books whose shapes are shown through the program's view
// factory: a captioned button and a filled text box printed through the
// print areas (the views that draw them on paper lay out and draw their
// texts as the grid does), and a horizontal bar chart whose bars run past
// its fixed axis maximum, drawn by the grid only inside its own rectangle.

#include "views/tests/GridTestSupport.h"

#include "charts/ChartFactory.h"
#include "foundation/Utf.h"
#include "print/Area.h"
#include "print/Printer.h"
#include "print/tests/PrintTestSupport.h"
#include "proxies/ControlProxyFactory.h"
#include "views/CellLinkFactory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <vector>

namespace {

class CLoadedShapesFixture : public grid_test::CGridFixture {
public:
    CLoadedShapesFixture()
    {
        app->SetFactory(
            Spreadsheet::MakeShared<ChartLib::CFactory<SpreadsheetControls::CFactory<WbLib::CFactory>>>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    }
    ~CLoadedShapesFixture() override { loaded = nullptr; }

    Spreadsheet::Datasheet* Load(const char* name)
    {
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        const std::filesystem::path folder = data ? data : "proxies/tests/data";
        std::ifstream file(folder / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return nullptr;
        loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
        if (!loaded->LoadFromStream(stream, u".xml", u"Packed"))
            return nullptr;
        loaded->Open();
        return dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(u"Sheet1"));
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
};

// Every text the job's pages draw, joined in drawing order (a laid-out
// text may come in runs).
std::u16string PrintedText(PrintLib::CPrinter& job)
{
    std::u16string all;
    for (std::size_t page = 0; page < job.PageCount(); ++page)
        all += print_test::PageText(job, page) + u"|";
    return all;
}

TEST(ShapePrint, AButtonsCaptionAndATextBoxsTextArePrintedAtEveryScale)
{
    CLoadedShapesFixture f;
    Spreadsheet::Datasheet* sheet = f.Load("printed_shapes.xml");
    ASSERT_NE(sheet, nullptr);
    // Shown on the grid first, as in the program: the shapes' sizes are
    // then already those of their printed rectangles at 100 %.
    f.Show(sheet);
    f.window.Paint();

    // 100 % and a reduced printout: the views lay their texts out for the
    // paper's rectangles either way.
    for (const int scale : {100, 60}) {
        SCOPED_TRACE(scale);
        sheet->GetPageSetup().SetScale(scale);
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
        job.AddSource(CstSharedPtr<PrintLib::CPrintSource>(new PrintLib::CPrintSourceSheet(sheet)));
        ASSERT_GT(job.PageCount(), 0u);
        const std::u16string text = PrintedText(job);
        for (const std::u16string expected : {u"Label", u"Press me", u"Boxed words"})
            EXPECT_NE(text.find(expected), std::u16string::npos) << Utils::ToUtf8(expected);
    }
}

TEST(ShapeClip, AChartsBarsPastItsAxisMaximumStayInsideTheChartOnTheGrid)
{
    CLoadedShapesFixture f;
    Spreadsheet::Datasheet* sheet = f.Load("overflowing_bars.xml");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetShapes().Count(), 1u);
    Spreadsheet::Shapes::Shape* chart = sheet->GetShapes().Item(0).Get();
    VirtualControls::CDatasheetView& view = f.Show(sheet);
    f.window.Paint();
    ASSERT_NE(f.window.LastPaint(), nullptr);
    const int width = f.window.LastPaint()->Width(), height = f.window.LastPaint()->Height();
    std::vector<std::uint32_t> with;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            with.push_back(f.window.LastPaint()->Pixel(x, y));
    const CRect r = view.GetShapeRect(chart);
    const Platform::IntPoint topLeft = grid_test::CGridFixture::At({r.left, r.top});
    const Platform::IntPoint bottomRight = grid_test::CGridFixture::At({r.right, r.bottom});

    chart->SetVisible(false);
    f.window.Paint();
    const Platform::ImageSurface& without = *f.window.LastPaint();
    ASSERT_EQ(without.Width(), width);
    ASSERT_EQ(without.Height(), height);
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (with[static_cast<std::size_t>(y * width + x)] == without.Pixel(x, y))
                continue;
            // A pixel of slack for the rounding of the far edges.
            const bool in = x >= topLeft.x - 1 && x <= bottomRight.x + 1 && y >= topLeft.y - 1 &&
                            y <= bottomRight.y + 1;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 0) << "the chart is drawn";
    EXPECT_EQ(outside, 0) << "pixels changed outside the chart's rectangle";
}

} // namespace
