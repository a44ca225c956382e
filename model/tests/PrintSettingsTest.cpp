#include "foundation/EventReceiver.h"
#include "model/PrintSettings.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(PrintSettingsTest, PaperSizesByCode)
{
    struct Case {
        std::int32_t code;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {9, 8267, 11692}, {1, 8500, 11000}, {10, 8500, 11000}, {7, 7250, 8500},
        {43, 7874, 5826}, {48, 8500, 11000}, {70, 4133, 5826}, {71, 8500, 11000},
    };
    for (const Case& c : cases) {
        Print::PageSettings settings;
        settings.format = c.code;
        settings.orientation = 1; // never swaps the size
        EXPECT_EQ(Print::Paper::Size(settings), std::make_pair(c.width, c.height)) << c.code;
    }
    Print::PageSettings custom;
    custom.format = 0;
    custom.customWidth = 5000;
    custom.customHeight = 7000;
    EXPECT_EQ(Print::Paper::Size(custom), std::make_pair(5000, 7000));
}

TEST(PrintSettingsTest, PageSetupFiresOnlyOnChange)
{
    struct Count : EventService::CReceiver {
        void OnEventFired(const EventService::CEvent& event) override { n += event.GetId() == EventTypes::PageSetup_Changed; }
        int n = 0;
    } count;
    PageSetup setup;
    count.Subscribe(&setup);
    setup.SetFitToPage(false);
    setup.SetFitToPagesTall(PageSetup::None);
    EXPECT_EQ(count.n, 0);
    setup.SetFitToPage(true);
    setup.SetFitToPagesWide(2);
    EXPECT_EQ(count.n, 2);
}

TEST(PrintSettingsTest, PagesTextOfARequest)
{
    EXPECT_EQ(Print::Options::PagesText(2, true, 5, true), u"2-5");
    EXPECT_EQ(Print::Options::PagesText(2, true, 0, false), u"2-");
    EXPECT_EQ(Print::Options::PagesText(0, false, 5, true), u"");
}
