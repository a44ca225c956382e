#pragma once
// Charts of one group over rows of values on the test sheet, with their
// views, for the tests of the chart-group views.

#include "charts/AreaView.h"
#include "charts/Axis.h"
#include "charts/ChartObject.h"
#include "charts/Plot.h"
#include "charts/tests/ChartPaintSupport.h"
#include "charts/tests/ChartTestSupport.h"

#include "drawing/GraphicShape.h"
#include "model/ShapeStyle.h"
#include "platform/Font.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chart_test {

using namespace ChartUI;
namespace SS = Spreadsheet::Shapes::Style;

class CGroupFixture : public CChartBookFixture {
protected:
    CGroupFixture() { Platform::UseFixedTextMetrics(true); }
    ~CGroupFixture() override
    {
        views.clear();
        Platform::UseFixedTextMetrics(false);
    }

    // A chart of one row of series values per category, category axis at the
    // bottom, value axis on the left scaled from min to max.
    C::Area& Chart(const std::vector<std::vector<double>>& rows, double min, double max, std::int32_t grouping = 0,
                   const std::string& kind = "bar")
    {
        C::Area& area = AddChart(kind, dateCategories);
        if (auto* bar = dynamic_cast<C::Bar*>(&GroupOf(area)))
            bar->horizontal = false;
        Group2D(area).grouping = grouping;
        if (kind == "scatter") {
            // X is a value axis of its own; the category axis stays out.
            C::Axis& unused = *GroupOf(area).CategoryAxis();
            unused.deleted = true;
            auto x = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisVal());
            x->id = 3;
            x->crossAx = 2;
            area.GetPlot().CategoryAxes().Insert(x);
            GroupOf(area).SetCategoryAxis(3);
            ValueAxis(area).crossAx = 3;
            if (xRange) {
                xAxis(area).Scaling().SetMin(xRange->first);
                xAxis(area).Scaling().SetMax(xRange->second);
                xAxis(area).SetFlags(0x03);
                xAxis(area).SetMinimum(xRange->first);
                xAxis(area).SetMaximum(xRange->second);
            }
        }
        GroupOf(area).CategoryAxis()->SetLayoutMode(2);
        ValueAxis(area).SetLayoutMode(3);
        ValueAxis(area).Scaling().SetMin(min);
        ValueAxis(area).Scaling().SetMax(max);
        // Both ends fixed: the data do not widen them.
        ValueAxis(area).SetFlags(0x03);
        ValueAxis(area).SetMinimum(min);
        ValueAxis(area).SetMaximum(max);
        // Each chart reads rows of its own.
        const unsigned top = m_nextRow;
        m_nextRow += static_cast<unsigned>(rows.size());
        const std::u16string columns = u"BCDE";
        for (unsigned r = 0; r < rows.size(); ++r) {
            if (r < xValues.size())
                sheet->GetCell(top + r, 0, true)->SetValue(_st_variant(xValues[r]));
            else
                sheet->GetCell(top + r, 0, true)->SetValue(std::u16string(1, static_cast<char16_t>(u'a' + r)));
            // NaN leaves the cell unwritten.
            for (unsigned s = 0; s < rows[r].size(); ++s)
                if (!std::isnan(rows[r][s]))
                    sheet->GetCell(top + r, s + 1, true)->SetValue(_st_variant(rows[r][s]));
        }
        const auto number = [](unsigned row) {
            const std::string text = std::to_string(row);
            return std::u16string(text.begin(), text.end());
        };
        const std::u16string first = number(top + 1);
        const std::u16string last = number(top + static_cast<unsigned>(rows.size()));
        for (unsigned s = 0; s < rows.front().size(); ++s)
            AddSerie(GroupOf(area), u"Sheet1!" + columns.substr(s, 1) + first + u":" + columns.substr(s, 1) + last,
                     u"Sheet1!A" + first + u":A" + last);
        return area;
    }

    CAreaImpl& View(C::Area& area, int width = 5000, int height = 4000)
    {
        area.SetWidth(width);
        area.SetHeight(height);
        views.push_back(std::make_unique<CAreaImpl>(&area));
        views.back()->OnAttach();
        return *views.back();
    }

    static CChart2D& GroupView(CAreaImpl& view)
    {
        EXPECT_EQ(view.PlotView()->ChartViews().size(), 1u);
        return *dynamic_cast<CChart2D*>(view.PlotView()->ChartViews().front());
    }

    static SharedPtr<SS::Style> Gridlines(std::uint32_t rgb)
    {
        auto style = Spreadsheet::MakeShared<SS::Style>();
        auto line = Spreadsheet::MakeShared<SS::Line>();
        line->SetColor(Spreadsheet::Color::FromRgb(rgb));
        line->width = 10;
        style->SetLine(line);
        return style;
    }

    // The rectangles of the shapes of a kind drawn, in order: bars and
    // square markers are rectangle shapes, series lines line shapes.
    template <class Shape>
    static std::vector<CRect> Drawn(CChartRecordingContext& dc)
    {
        std::vector<CRect> rects;
        for (const auto& shape : dc.shapes)
            if (dynamic_cast<const Shape*>(shape.shape.Get()))
                rects.push_back(shape.rect);
        return rects;
    }
    static std::vector<CRect> Bars(CChartRecordingContext& dc)
    {
        return Drawn<DrawingLib::GraphicShape::CRectShape>(dc);
    }
    // The centres of the default square markers.
    static std::vector<CPoint> Markers(CChartRecordingContext& dc)
    {
        std::vector<CPoint> points;
        for (const CRect& r : Drawn<DrawingLib::GraphicShape::CRectShape>(dc))
            points.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return points;
    }

    static C::AxisDynamic& xAxis(C::Area& area)
    {
        return *Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(area).CategoryAxis());
    }

    std::vector<std::unique_ptr<CAreaImpl>> views;
    unsigned m_nextRow = 0;
    // Numbers for the category column (scatter X values); letters after.
    std::vector<double> xValues;
    // The X axis' scaling of a scatter chart; none without.
    std::optional<std::pair<double, double>> xRange;
    // Category axes by date.
    bool dateCategories = false;
};

} // namespace chart_test
