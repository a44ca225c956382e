#include "controls/MeasureContext.h"

#include "drawing/DeviceContext.h"
#include "model/MenuControl.h"
#include "model/vba/Containers.h"
#include "platform/Font.h"

#include <gtest/gtest.h>


// Measuring needs no display: the figures are those of the screen
// resolution whether or not DISPLAY names one. The test never changes the
// environment itself (another thread may be reading it); CTest runs it again
// with DISPLAY set and with it unset.
TEST(MeasureContext, RunsOnceAndMeasuresTheSameWithoutADisplay)
{
    Platform::UseFixedTextMetrics(true);
    int runs = 0;
    CSize size;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        ++runs;
        Platform::Font font(Platform::FontSpec{u"Calibri", double(dc.GetFontHeight(10))});
        dc.SelectFont(&font);
        size = dc.GetTextExtent(u"AA");
        dc.SelectFont(static_cast<Platform::Font*>(nullptr));
    });
    Platform::UseFixedTextMetrics(false);
    EXPECT_EQ(runs, 1);
    // 14 px by 16 px at 96 dpi: "AA" in a 13 px em.
    EXPECT_EQ(size, (CSize{146, 167}));
}

TEST(MeasureContext, SeparatorLookupAnswersOnlyForSeparators)
{
    Spreadsheet::Menu::Separator separator;
    Spreadsheet::Menu::Command command;
    EXPECT_EQ(VirtualControls::AsMenuSeparator(&separator), &separator);
    EXPECT_EQ(VirtualControls::AsMenuSeparator(&command), nullptr);
    EXPECT_EQ(VirtualControls::AsMenuSeparator(nullptr), nullptr);
}

TEST(MeasureContext, PageLookupsSelectOnlyExistingNeighbours)
{
    Spreadsheet::Vba::Controls::MultiPage pages;
    for (int i = 0; i < 3; ++i)
        pages.Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(new Spreadsheet::Vba::Controls::UserForm));
    pages.SetSelectedIndex(0);
    VirtualControls::SelectPreviousPage(&pages, 0);
    EXPECT_EQ(pages.SelectedIndex(), 0u);
    VirtualControls::SelectNextPage(&pages, 0);
    EXPECT_EQ(pages.SelectedIndex(), 1u);
    VirtualControls::SelectNextPage(&pages, 2);
    EXPECT_EQ(pages.SelectedIndex(), 1u);
    VirtualControls::SelectPreviousPage(&pages, 1);
    EXPECT_EQ(pages.SelectedIndex(), 0u);
    VirtualControls::SelectNextPage(nullptr, 0);
}
