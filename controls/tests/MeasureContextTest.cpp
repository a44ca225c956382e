#include "controls/MeasureContext.h"

#include "drawing/DeviceContext.h"
#include "model/MenuControl.h"
#include "model/vba/Containers.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(MeasureContext, RunsOnceAndMeasuresTheSameWithoutADisplay)
{
    Platform::UseFixedTextMetrics(true);
    auto measure = [] {
        int runs = 0;
        CSize size;
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            ++runs;
            Platform::Font font(Platform::FontSpec{u"Calibri", dc.GetFontHeight(10)});
            dc.SelectFont(&font);
            size = dc.GetTextExtent(u"AA");
            dc.SelectFont(static_cast<Platform::Font*>(nullptr));
        });
        EXPECT_EQ(runs, 1);
        return size;
    };
    // With the real display when the run has one (the gui runs do), then
    // without any.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    const CSize with = measure();
    unsetenv("DISPLAY");
    const CSize without = measure();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    Platform::UseFixedTextMetrics(false);
    // 14 px by 16 px at 96 dpi: "AA" in a 13 px em.
    EXPECT_EQ(with, (CSize{146, 167}));
    EXPECT_EQ(without, with);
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
