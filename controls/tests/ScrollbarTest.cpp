#include "controls/Scrollbar.h"

#include "PaintLogSupport.h"
#include "controls/ControlPainter.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

using VirtualControls::CScrollbar;
using VirtualControls::CScrollbarVba;

namespace {

class CMarkedScrollbar : public CScrollbarVba {
public:
    using CScrollbarVba::CScrollbarVba;
    std::uint32_t GetCentreMarkColor() override { return 0x0000FF; }
    Marks GetCentreMarks() override { return centre; }
    std::uint32_t GetEdgeMarkColor() override { return 0x00FF00; }
    Marks GetEdgeMarks() override { return edge; }
    Marks centre, edge;
};

class ScrollbarTest : public ::testing::Test {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar> model =
        Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>::Adopt(new Spreadsheet::Vba::Controls::Scrollbar);
    CMarkedScrollbar bar{model.Get()};

    // Width and Height of the model, then the layout.
    void Size(int width, int height)
    {
        model->SetWidth(width);
        model->SetHeight(height);
        bar.Layout();
    }
    // Min 0, Max 100, LargeChange 10 over a track 1100 long.
    void StandardBar()
    {
        model->SetMin(0);
        model->SetMax(100);
        model->SetLargeChange(10);
        model->SetSmallChange(5);
        Size(150, 1400);
    }
};

} // namespace

TEST_F(ScrollbarTest, LayoutOfArrowsAndTrack)
{
    Size(150, 1000);
    EXPECT_EQ(bar.FirstArrowRect(), (CRect{0, 0, 150, -150}));
    EXPECT_EQ(bar.SecondArrowRect(), (CRect{0, -850, 150, -1000}));
    EXPECT_EQ(bar.TrackRect(), (CRect{0, -150, 150, -850}));
    Size(200, 300); // two arrows and nothing between
    EXPECT_EQ(bar.FirstArrowRect(), (CRect{0, 0, 200, -150}));
    EXPECT_EQ(bar.SecondArrowRect(), (CRect{0, -150, 200, -300}));
    EXPECT_EQ(bar.TrackRect(), CRect{});
    EXPECT_EQ(bar.ThumbRect(), CRect{});
    Size(150, 100);
    EXPECT_EQ(bar.FirstArrowRect(), CRect{});
    EXPECT_EQ(bar.SecondArrowRect(), CRect{});
}

TEST_F(ScrollbarTest, ThumbLengthAndPosition)
{
    StandardBar();
    ASSERT_EQ(bar.TrackRect(), (CRect{0, -150, 150, -1250}));
    EXPECT_EQ(bar.ThumbRect(), (CRect{0, -150, 150, -250}));
    model->SetScrollValue(100);
    EXPECT_EQ(bar.ThumbRect().bottom, -1250);
    model->SetScrollValue(50);
    EXPECT_EQ(bar.ThumbRect().top, -650);
    model->SetProportionalThumb(false);
    EXPECT_EQ(bar.ThumbRect().top - bar.ThumbRect().bottom, 110); // a tenth of the track
    Size(150, 700);                                                // track 400: a tenth is below 100
    EXPECT_EQ(bar.ThumbRect().top - bar.ThumbRect().bottom, 100);
}

TEST_F(ScrollbarTest, LongThumbNearMaxStaysInsideTheTrack)
{
    model->SetMax(1000);
    model->SetLargeChange(1);
    Size(150, 1400); // the proportional share is 1, the thumb 100
    model->SetScrollValue(999);
    EXPECT_EQ(bar.ThumbRect(), (CRect{0, -1150, 150, -1250}));
    // Hit tests use the same thumb: a press on its lower end starts a drag
    // instead of stepping.
    bar.OnLButtonDown({75, -1240});
    bar.OnMouseMove({75, -1240});
    EXPECT_EQ(model->ScrollValue(), 999u);
    bar.OnLButtonUp({75, -1240});
}

TEST_F(ScrollbarTest, StepsNeverWrapOrPassTheBounds)
{
    StandardBar();
    model->SetScrollValue(3);
    EXPECT_EQ(bar.Decrease(5), 0u);
    model->SetScrollValue(98);
    EXPECT_EQ(bar.Increase(5), 100u);
    EXPECT_EQ(bar.Increase(0xFFFFFFF0u), 100u);
    model->SetScrollValue(100);
    EXPECT_EQ(bar.Increase(5), 100u);
    // Max equal to Min: a press does nothing and captures nothing.
    model->SetMax(0);
    bar.OnLButtonDown({75, -1300});
    EXPECT_FALSE(bar.IsPressed());
}

// Three quick clicks on an arrow arrive as press, release, double click,
// release, press, release: three steps.
TEST_F(ScrollbarTest, QuickClicksOnAnArrowEachStep)
{
    StandardBar();
    model->SetScrollValue(50);
    bar.OnLButtonDown({75, -1300}); // the lower arrow
    bar.OnLButtonUp({75, -1300});
    bar.OnLButtonDblClk({75, -1300});
    bar.OnLButtonUp({75, -1300});
    bar.OnLButtonDown({75, -1300});
    bar.OnLButtonUp({75, -1300});
    EXPECT_EQ(model->ScrollValue(), 65u);
}

TEST_F(ScrollbarTest, TrackPressRepeatsOnTheFastTickUntilTheThumbArrives)
{
    StandardBar();
    bar.OnLButtonDown({75, -500}); // below the thumb
    EXPECT_EQ(model->ScrollValue(), 10u);
    bar.OnTimer(true); // the slow tick is ignored
    EXPECT_EQ(model->ScrollValue(), 10u);
    for (int tick = 0; tick < 10; ++tick)
        bar.OnTimer(false);
    // The thumb's top at value v lies 10 v below -150: it covers -500 from 26 on.
    EXPECT_EQ(model->ScrollValue(), 30u);
    EXPECT_LE(bar.ThumbRect().bottom, -500);
    EXPECT_GE(bar.ThumbRect().top, -500);
    bar.OnLButtonUp({75, -500});
    bar.OnTimer(false);
    EXPECT_EQ(model->ScrollValue(), 30u);
    // Arrows step by SmallChange.
    bar.OnLButtonDown({75, -20});
    EXPECT_EQ(model->ScrollValue(), 25u);
    bar.OnTimer(false);
    EXPECT_EQ(model->ScrollValue(), 20u);
    bar.OnLButtonUp({75, -20});
}

TEST_F(ScrollbarTest, DraggingRoundsHalvesTowardsZero)
{
    StandardBar(); // free track 1000 for a range of 100
    bar.OnLButtonDown({75, -200});
    bar.OnMouseMove({75, -215});
    EXPECT_EQ(model->ScrollValue(), 1u); // 1.5
    bar.OnMouseMove({75, -216});
    EXPECT_EQ(model->ScrollValue(), 2u); // 1.6
    bar.OnMouseMove({75, 0});
    EXPECT_EQ(model->ScrollValue(), 0u); // never below 0
    bar.OnLButtonUp({75, 0});
}

TEST_F(ScrollbarTest, HorizontalBarIsTheVerticalOneMirrored)
{
    model->SetVertical(false);
    model->SetMax(100);
    model->SetLargeChange(10);
    model->SetSmallChange(5);
    model->SetScrollValue(50);
    Size(1400, 150);
    EXPECT_EQ(bar.FirstArrowRect(), (CRect{0, 0, 150, -150}));
    EXPECT_EQ(bar.SecondArrowRect(), (CRect{1250, 0, 1400, -150}));
    EXPECT_EQ(bar.TrackRect(), (CRect{150, 0, 1250, -150}));
    EXPECT_EQ(bar.ThumbRect(), (CRect{650, 0, 750, -150}));
    bar.OnLButtonDown({20, -75}); // left arrow
    EXPECT_EQ(model->ScrollValue(), 45u);
    bar.OnTimer(false); // repeats at the same part
    EXPECT_EQ(model->ScrollValue(), 40u);
    bar.OnLButtonUp({20, -75});
    bar.OnLButtonDown({1300, -75});
    EXPECT_EQ(model->ScrollValue(), 45u);
    bar.OnLButtonUp({1300, -75});
    const int thumbMiddle = (bar.ThumbRect().left + bar.ThumbRect().right) / 2;
    bar.OnLButtonDown({thumbMiddle, -75});
    bar.OnMouseMove({thumbMiddle + 100, -75}); // dragging right increases
    EXPECT_EQ(model->ScrollValue(), 55u);
    bar.OnLButtonUp({thumbMiddle + 100, -75});
}

TEST_F(ScrollbarTest, PaintsPartsMarksAndThePlaceholder)
{
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    StandardBar();
    bar.edge = {{0, 0}};
    bar.centre = {{50, 60}};
    paint_log::PainterTarget t(20, 160);
    bar.Paint(t.dc);
    std::vector<CRect> green, red;
    for (const auto& call : t.dc.calls) {
        if (call.what == "fill" && call.colour == 0x00FF00)
            green.push_back(call.rect);
        if (call.what == "fill" && call.colour == 0x0000FF)
            red.push_back(call.rect);
    }
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0], (CRect{0, -150, 40, -190})); // at the leading edge, 40 thick
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0], (CRect{55, -150 - 500, 95, -150 - 600})); // across the middle

    paint_log::PainterTarget flat(20, 20);
    Size(150, 100);
    bar.Paint(flat.dc);
    ASSERT_EQ(flat.dc.calls.size(), 1u);
    EXPECT_EQ(flat.dc.calls[0].what, "shape");
    DrawingLib::CControlPainter::SetInstance(nullptr);
}
