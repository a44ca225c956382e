// Chart areas drawn headless and compared with committed reference images:
// titles, legends on each side and placed by hand, fills and rounded
// corners, with the value and category axes of a bar chart.

#include "charts/AreaView.h"
#include "charts/tests/ChartTestSupport.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"
#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <cstdlib>
#include <memory>

namespace chart_test {

namespace {

namespace SS = Spreadsheet::Shapes::Style;

// Four named rows feed both series of the charts. Sales rises 20, 35, 50, 65 while Costs falls 60,
// 50, 40, 30, so the taller bar changes sides between South and East.
class CAreaGolden : public CChartBookFixture {
protected:
    CAreaGolden()
    {
        const char16_t* names[] = {u"North", u"South", u"East", u"West"};
        for (int row = 0; row < 4; ++row) {
            sheet->GetCell(row, 0, true)->SetValue(std::u16string(names[row]));
            sheet->GetCell(row, 1, true)->SetValue(_st_variant(20.0 + row * 15));
            sheet->GetCell(row, 2, true)->SetValue(_st_variant(60.0 - row * 10));
        }
    }

    // A column chart of two named series with a title.
    C::Area& Chart(std::int32_t legendLayout, bool rounded)
    {
        C::Area& area = AddChart();
        area.roundedCorners = rounded;
        // The unchecked cast relies on AddChart making a bar group when it is given no kind.
        static_cast<C::Bar&>(GroupOf(area)).horizontal = false;
        // Sides are plain numbers: 1 top, 2 bottom, 3 left, 4 right. The legend takes the same
        // numbers, and 5 when it is placed by hand.
        GroupOf(area).CategoryAxis()->SetLayoutMode(2);
        GroupOf(area).CategoryAxis()->tickLabelPosition = 2;
        GroupOf(area).CategoryAxis()->majorTickMark = 2;
        ValueAxis(area).SetLayoutMode(3);
        ValueAxis(area).tickLabelPosition = 2;
        ValueAxis(area).majorTickMark = 2;
        AddSerie(GroupOf(area), u"Sheet1!B1:B4", u"Sheet1!A1:A4", 0).SetName(Text(u"Sales"));
        AddSerie(GroupOf(area), u"Sheet1!C1:C4", u"Sheet1!A1:A4", 1).SetName(Text(u"Costs"));
        area.GetTitle().SetText(Text(u"Quarter"));
        area.GetTitle().SetLayoutMode(1);
        area.GetLegend().SetLayoutMode(legendLayout);
        auto line = Spreadsheet::MakeShared<SS::Line>();
        line->SetColor(Spreadsheet::Color::FromRgb(0x808080));
        line->width = 10;
        area.GetLegend().ShapeStyle().SetLine(line);
        area.GetPlot().ShapeStyle().SetFill(Spreadsheet::MakeShared<SS::FillSolid>(Spreadsheet::Color::FromRgb(0xF4ECE6)));
        return area;
    }

    // Text is nested: a run goes into a block and the block into the text, which titles and series
    // names then take.
    static Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> Text(const char16_t* text)
    {
        auto rich = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
        auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
        block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(text));
        rich->Insert(block);
        return rich;
    }

    // Returns the comparison's message, where an empty string means a match. The area gets its
    // size before the view is made, converted from the same pixel counts as the image so that the
    // chart fills it.
    std::string Compare(C::Area& area, const std::string& name)
    {
        const int width = 360;
        const int height = 240;
        area.SetWidth(Utils::PixelsToHiEnglishX(width));
        area.SetHeight(Utils::PixelsToHiEnglishY(height));
        ChartUI::CAreaImpl view(&area);
        view.OnAttach();
        Platform::ImageSurface image(width, height);
        // Opaque white first, so the pixels outside rounded corners have a known colour in the
        // comparison.
        image.Fill(0xFFFFFFFF);
        std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
        DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
        view.Paint(dc);
        // The environment variable replaces the default folder, which is relative and so needs the
        // right working directory.
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        const std::string folder = std::string(data ? data : "charts/tests/data") + "/golden";
        return Platform::CompareWithGolden(image, folder, name, Platform::RenderTolerance());
    }
};

} // namespace

// The four charts share one book and the same cells. They are finished before the book is opened,
// and painted after it.
TEST_F(CAreaGolden, LegendsOnEachSide)
{
    C::Area& right = Chart(4, true);
    C::Area& bottom = Chart(2, false);
    C::Area& left = Chart(3, false);
    C::Area& top = Chart(1, true);
    book->Open();
    EXPECT_EQ(Compare(right, "chart_legend_right"), "");
    EXPECT_EQ(Compare(bottom, "chart_legend_bottom"), "");
    EXPECT_EQ(Compare(left, "chart_legend_left"), "");
    EXPECT_EQ(Compare(top, "chart_legend_top"), "");
}

TEST_F(CAreaGolden, AManualLegendAndAFilledArea)
{
    C::Area& area = Chart(5, true);
    // The layout is in fractions. Over a 360 by 240 picture these give a legend from 216 to 342
    // across and from 168 to 228 down, inside the picture on every side.
    Spreadsheet::Charts::ManualLayout layout;
    layout.left = 0.6;
    layout.top = 0.7;
    layout.width = 0.35;
    layout.height = 0.25;
    area.GetLegend().SetManualLayout(layout);
    area.GetStyle().SetFill(Spreadsheet::MakeShared<SS::FillSolid>(Spreadsheet::Color::FromRgb(0xE8F4FF)));
    book->Open();
    EXPECT_EQ(Compare(area, "chart_legend_manual"), "");
}

} // namespace chart_test
