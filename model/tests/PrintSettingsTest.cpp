/*
 * Checks paper sizes, the change events of the page setup, the text of a page range, and visits to
 * headers and print sources. The event tests count PageSetup_Changed and expect it only when a
 * setter alters the stored value.
 */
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
    // Codes 10, 48 and 71 give the same 8500 by 11000 as code 1, while the others have sizes of
    // their own.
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
    // Code 0 takes the size from the two custom fields instead of the table.
    custom.format = 0;
    custom.customWidth = 5000;
    custom.customHeight = 7000;
    EXPECT_EQ(Print::Paper::Size(custom), std::make_pair(5000, 7000));
}

TEST(PrintSettingsTest, PageSetupFiresOnlyOnChange)
{
    struct Count : EventService::CReceiver {
        // The comparison adds 1 for a matching event and 0 for any other.
        void OnEventFired(const EventService::CEvent& event) override { n += event.GetId() == EventTypes::PageSetup_Changed; }
        int n = 0;
    } count;
    PageSetup setup;
    count.Subscribe(&setup);
    // Both calls set the value a new PageSetup already has, so they also pin down its starting
    // state.
    setup.SetFitToPage(false);
    setup.SetFitToPagesTall(PageSetup::None);
    EXPECT_EQ(count.n, 0);
    setup.SetFitToPage(true);
    setup.SetFitToPagesWide(2);
    EXPECT_EQ(count.n, 2);
}

TEST(PrintSettingsTest, PageBreaksAreKeptSortedOnceAndFireOnChange)
{
    struct Count : EventService::CReceiver {
        void OnEventFired(const EventService::CEvent& event) override { n += event.GetId() == EventTypes::PageSetup_Changed; }
        int n = 0;
    } count;
    PageSetup setup;
    count.Subscribe(&setup);
    // The list is put in order, 40 is kept once, and 0 and -3 are dropped because a break needs a
    // positive position. The whole call sends one event.
    setup.SetRowBreaks({40, 0, 12, 40, -3});
    EXPECT_EQ(setup.RowBreaks(), (std::vector<std::int32_t>{12, 40}));
    setup.SetRowBreaks({12, 40});
    EXPECT_EQ(count.n, 1) << "the same breaks again change nothing";
    setup.SetColumnBreaks({5});
    EXPECT_EQ(setup.ColumnBreaks(), std::vector<std::int32_t>{5});
    EXPECT_EQ(count.n, 2);
}

TEST(PrintSettingsTest, PagesTextOfARequest)
{
    EXPECT_EQ(Print::Options::PagesText(2, true, 5, true), u"2-5");
    // Each number is followed by a flag that says whether it applies. Without an end the range
    // stays open as "2-"; without a start the text is empty, even if an end is given.
    EXPECT_EQ(Print::Options::PagesText(2, true, 0, false), u"2-");
    EXPECT_EQ(Print::Options::PagesText(0, false, 5, true), u"");
}

#include "model/PrintHeaders.h"
#include "model/PrintSources.h"

#include "foundation/CastVisitor.h"

TEST(PrintSettingsTest, HeadersAreEmptyWhenEverySectionIs)
{
    SheetHeaders headers;
    EXPECT_TRUE(headers.IsEmpty());
    // A header object without items still counts as empty; the first inserted item makes the
    // difference.
    headers.oddHeader = MakeShared<Print::Header::Header>();
    EXPECT_TRUE(headers.IsEmpty());
    headers.oddHeader->Centre().Insert(MakeShared<Print::Header::Text>(u"Page"));
    EXPECT_FALSE(headers.IsEmpty());

    // Each item visits only its own kind.
    Utils::CCastVisitor<Print::Header::Text, Visitors::Print::HeaderItem> cast;
    headers.oddHeader->Centre().Item(0)->Accept(cast);
    ASSERT_NE(cast.Result(), nullptr);
    EXPECT_EQ(cast.Result()->text, u"Page");
    // The base class gets no visit of its own, so a cast to Item finds nothing even though Text
    // derives from it.
    Utils::CCastVisitor<Print::Header::Item, Visitors::Print::HeaderItem> asBase;
    headers.oddHeader->Centre().Item(0)->Accept(asBase);
    EXPECT_EQ(asBase.Result(), nullptr);

    Print::Source::Book book(nullptr);
    Utils::CCastVisitor<Print::Source::Book, Visitors::Print::Source> source;
    book.Accept(source);
    EXPECT_EQ(source.Result(), &book);
}
