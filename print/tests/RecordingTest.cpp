// The recording device context: cutting at page edges, what is recorded
// and what is not, and replay.

#include "print/tests/PrintTestSupport.h"

#include "drawing/TextFont.h"
#include "foundation/Assert.h"

namespace print_test {

namespace {

using PrintLib::Commands::CFillRect;
using PrintLib::Commands::CLine;

// The cast is unchecked, so the item at i must already be known to be a fill. The tests get that
// from what they have just drawn, and LineOf and TextOf rest on the same rule.
const CFillRect& FillOf(PrintLib::CPage& page, std::size_t i)
{
    return static_cast<const CFillRect&>(page.commands->Item(i));
}
const CLine& LineOf(PrintLib::CPage& page, std::size_t i) { return static_cast<const CLine&>(page.commands->Item(i)); }
const PrintLib::Commands::CText& TextOf(PrintLib::CPage& page, std::size_t i)
{
    return static_cast<const PrintLib::Commands::CText&>(page.commands->Item(i));
}

// Text widths come from fixed metrics while a test runs, and TearDown switches them off again so
// that later tests are not affected. The area is declared before dc because dc is built on it:
// members are constructed in that order and destroyed in reverse.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    CFixedArea area{1000, 1000};
    PrintLib::CCmdRecordingDC dc{area};
};

} // namespace

TEST_F(RecordingTest, AWhiteFillRecordsNothingAndAFillOverFourPagesIsCutIntoFour)
{
    // White is dropped before a page is asked for, so the area still has no page at all, not
    // merely an empty one.
    dc.FillRect({100, -100, 300, -300}, 0xFFFFFF);
    EXPECT_EQ(area.PageCount(), 0u);

    // With pages of 1000 by 1000 this rectangle crosses x = 1000 and y = -1000, so each of the
    // four pages around that corner gets a piece.
    dc.FillRect({900, -900, 1200, -1300}, 0x0000FF);
    ASSERT_EQ(area.PageCount(), 4u);
    // The corner is in the area's coordinates, the piece in those of its page. On the right-hand
    // page the right edge is 1200 - 1000 = 200, on the lower page the bottom is -1300 + 1000 =
    // -300. A piece that continues from the page before starts at 1 or -1, not at 0.
    struct Case {
        int left, top;
        CRect piece;
    } cases[] = {
        {0, 0, {900, -900, 1000, -1000}},
        {1000, 0, {1, -900, 200, -1000}},
        {0, -1000, {900, -1, 1000, -300}},
        {1000, -1000, {1, -1, 200, -300}},
    };
    for (const Case& c : cases) {
        PrintLib::CPage* page = area.PageWithCorner(c.left, c.top);
        ASSERT_NE(page, nullptr) << c.left << "," << c.top;
        ASSERT_EQ(page->commands->Count(), 1u);
        EXPECT_EQ(FillOf(*page, 0).rect, c.piece) << c.left << "," << c.top;
        EXPECT_EQ(FillOf(*page, 0).colour, 0x0000FFu);
    }
}

TEST_F(RecordingTest, ALinePastTheRightEdgeGoesOnOneUnitLowerOnTheNextPage)
{
    // The line is cut at x = 1000, and 1300 - 1000 = 300 is its end on the second page. Only the
    // start of the second piece is one unit lower, at -501; its end keeps y = -500.
    dc.DrawLine({800, -500}, {1300, -500}, 10, 0x123456, 0);
    ASSERT_EQ(area.PageCount(), 2u);
    PrintLib::CPage& first = area.GetPage(0);
    PrintLib::CPage& second = area.GetPage(1);
    EXPECT_EQ(LineOf(first, 0).from, (CPoint{800, -500}));
    EXPECT_EQ(LineOf(first, 0).to, (CPoint{1000, -500}));
    EXPECT_EQ(second.rect.left, 1000);
    EXPECT_EQ(LineOf(second, 0).from, (CPoint{1, -501}));
    EXPECT_EQ(LineOf(second, 0).to, (CPoint{300, -500}));
    EXPECT_EQ(LineOf(second, 0).width, 10);
    EXPECT_EQ(LineOf(second, 0).colour, 0x123456u);
}

TEST_F(RecordingTest, ATextIsCutAfterItsLastFittingCharacterAndOneWideCharacterStays)
{
    const std::u16string text = u"ABCDEFGHIJKL";
    const int x = 700;
    std::size_t fits = 0;
    // The expected cut is measured with the same context that will draw, so no character width is
    // written into the test. It counts the longest prefix that ends at or before x = 1000.
    while (fits < text.size() && x + dc.GetTextExtent(text.substr(0, fits + 1)).cx <= 1000)
        ++fits;
    // The cut must fall inside the text; with nothing or everything fitting, the checks below
    // would not test a split.
    ASSERT_GT(fits, 0u);
    ASSERT_LT(fits, text.size());
    dc.TextOut(x, -200, text);
    ASSERT_EQ(area.PageCount(), 2u);
    EXPECT_EQ(TextOf(area.GetPage(0), 0).text, text.substr(0, fits));
    EXPECT_EQ(TextOf(area.GetPage(0), 0).at, (CPoint{700, -200}));
    EXPECT_EQ(TextOf(area.GetPage(1), 0).text, text.substr(fits));
    EXPECT_EQ(TextOf(area.GetPage(1), 0).at, (CPoint{1, -200}));

    // One unit left on the page: the first character still goes there.
    CFixedArea narrow(1000, 1000);
    PrintLib::CCmdRecordingDC other(narrow);
    other.TextOut(999, -200, u"WX", 0);
    ASSERT_EQ(narrow.PageCount(), 2u);
    EXPECT_EQ(TextOf(narrow.GetPage(0), 0).text, u"W");
    EXPECT_EQ(TextOf(narrow.GetPage(1), 0).text, u"X");
}

TEST_F(RecordingTest, TheOriginMovesWhatIsRecorded)
{
    // The origin is added before the page is chosen: (10, -10) becomes (1010, -1010), which lies
    // on the page starting at (1000, -1000). Taking that page's corner off again gives (10, -10).
    dc.SetOrigin({1000, -1000});
    dc.FillRect({10, -10, 20, -20}, 0x00FF00);
    ASSERT_EQ(area.PageCount(), 1u);
    EXPECT_EQ(area.GetPage(0).rect, (CRect{1000, -1000, 2000, -2000}));
    EXPECT_EQ(FillOf(area.GetPage(0), 0).rect, (CRect{10, -10, 20, -20}));
}

TEST_F(RecordingTest, ATextAfterAFontPopReplaysWithoutAFontOfItsOwn)
{
    Platform::FontSpec logFont;
    logFont.face = u"Liberation Sans";
    logFont.height = 12; // points
    std::unique_ptr<Platform::Font> font = TextDrawingUtils::CreateFont(logFont, dc);
    dc.SelectFont(font.get());
    dc.SetTextColor(0x0000FF);
    dc.TextOut(10, -10, u"in", 0);
    dc.SelectFont(static_cast<Platform::Font*>(nullptr));
    dc.TextOut(10, -300, u"out", 0);
    PrintLib::CPage& page = area.GetPage(0);
    // The command keeps the height in points as given. It is turned into the target's units at
    // replay, which is why the replayed text is compared with target.GetFontHeight(12).
    EXPECT_EQ(TextOf(page, 0).font.height, 12);
    EXPECT_EQ(TextOf(page, 1).font.height, 0);

    CKeepingContext target;
    page.commands->Play(target);
    ASSERT_EQ(target.texts.size(), 2u);
    EXPECT_EQ(target.texts[0].fontHeight, target.GetFontHeight(12));
    EXPECT_EQ(target.texts[0].colour, 0x0000FFu);
    // The first text's font must not carry over to the second, and none may stay selected in the
    // target once the replay is over.
    EXPECT_EQ(target.texts[1].fontHeight, 0);
    EXPECT_TRUE(target.fonts.empty());
}

TEST_F(RecordingTest, FramesHatchesFocusFramesIconsAtAPointAndNarrowTextAreNotRecorded)
{
    dc.FrameRect({10, -10, 200, -200}, 10, 0);
    dc.FillRectDarkUpwardDiagonal({10, -10, 200, -200}, 0);
    dc.FillRectBackwardDiagonal({10, -10, 200, -200}, 0);
    dc.DrawFocusRect({10, -10, 200, -200}, 0);
    dc.DrawIcon(CPoint{10, -10}, 1);
    dc.TextOut(10, -10, "narrow", 0);
    // A recorded command needs a page to go to, so a count of zero shows that none of the six
    // calls recorded anything.
    EXPECT_EQ(area.PageCount(), 0u);
    EXPECT_FALSE(dc.GetStateFlag());

    // A cell's icon is placed in its rectangle, and printed there.
    dc.DrawIcon(CRect{1010, -10, 1200, -200}, 1, 0x21);
    ASSERT_EQ(area.PageCount(), 1u);
    ASSERT_EQ(area.GetPage(0).commands->Items().size(), 1u);
    const auto* icon = dynamic_cast<const PrintLib::Commands::CIcon*>(area.GetPage(0).commands->Items()[0].Get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->rect, (CRect{10, -10, 200, -200})) << "relative to its page";
    EXPECT_EQ(icon->flags, 0x21u);
}

TEST(Recording, APointWithoutAPageFailsTheCheck)
{
    class CNoPages : public CFixedArea {
    public:
        CNoPages() : CFixedArea(1000, 1000) {}
        PrintLib::CPage* PageAt(CPoint) override { return nullptr; }
    } area;
    PrintLib::CCmdRecordingDC dc(area);
    try {
        // The colour must not be white here, since a white fill returns before any page is looked
        // up and the check would not be reached.
        dc.FillRect({0, 0, 10, -10}, 0);
        FAIL() << "no check";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"GPage was not allocated");
    }
}

TEST(Recording, SortingByKindKeepsTheDrawingOrderWithinAKind)
{
    // The colours 1 and 2 serve as marks that tell the two fills apart. Added as text, fill 1,
    // line, fill 2, the commands must come out as fill 1, fill 2, line, text, so the sort has to
    // be stable.
    PrintLib::CCommands commands;
    commands.Add(PrintLib::CommandPtr(new PrintLib::Commands::CText(u"t", {}, 0, {})));
    commands.Add(PrintLib::CommandPtr(new CFillRect({0, 0, 10, -10}, 1)));
    commands.Add(PrintLib::CommandPtr(new CLine({0, 0}, {1, 1}, 1, 0)));
    commands.Add(PrintLib::CommandPtr(new CFillRect({0, 0, 5, -5}, 2)));
    commands.SortByKind();
    EXPECT_EQ(static_cast<const CFillRect&>(commands.Item(0)).colour, 1u);
    EXPECT_EQ(static_cast<const CFillRect&>(commands.Item(1)).colour, 2u);
    EXPECT_EQ(commands.Item(2).GetKind(), PrintLib::Commands::LineKind);
    EXPECT_EQ(commands.Item(3).GetKind(), PrintLib::Commands::TextKind);
}

} // namespace print_test
