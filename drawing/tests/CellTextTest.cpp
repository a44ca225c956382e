/*
 * Checks how a cell's text is laid out into lines and segments and then drawn: how far it runs
 * into neighbouring columns, where it is cut, how numbers are shortened, and what wrapping,
 * rotation and hyperlinks change. The fixture builds an application, a book and one sheet; a test
 * fills cells, passes the shown text to BuildCellText, mostly through Layout, and reads the
 * resulting block. Neighbours must be filled before the layout, since they decide the room.
 * Lengths are thousandths of an inch with y growing upwards, so a cell reaches from 0 down to
 * minus its height.
 */
#include "drawing/CellText.h"

#include "DrawingTestSupport.h"
#include "TextTestSupport.h"
#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Font.h"
#include "model/FormattedValue.h"
#include "model/Hyperlink.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Spreadsheet::Alignment::Center;
using Spreadsheet::Alignment::Right;
using TextDrawingUtils::CText;
using namespace text_test;

namespace {

// A book with one worksheet; cells get values, formats and column widths.
class CellTextTest : public FixedMetricsTest {
protected:
    // Builds the model from the application down, since the book and the sheet come from the
    // application's factory.
    void SetUp() override
    {
        FixedMetricsTest::SetUp();
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Gives up the reference that came with new. The instance set just before keeps the
        // application alive, which is why app may still be used below.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        // Adopt takes over the reference the factory returns instead of adding another, which
        // would leave the book alive after TearDown.
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
    }
    // Lets go of the sheet and the book while the application still exists. As plain members they
    // would otherwise be released only with the fixture, after the instance is gone.
    void TearDown() override
    {
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
        FixedMetricsTest::TearDown();
    }

    // Overwrites the value if the cell is already there, so a loop can reuse one cell for case
    // after case.
    Spreadsheet::Cell& Put(std::int32_t row, std::int32_t column, const _st_variant& value)
    {
        Spreadsheet::Cell* cell = sheet->GetCell(row, column, true);
        cell->SetValue(value);
        return *cell;
    }
    // A cell refers to its style through the book's table, so equal formats can share an entry and
    // the local Style may go out of scope afterwards.
    void Format(Spreadsheet::Cell& cell, const Spreadsheet::Style& format)
    {
        cell.SetStyle(book->Styles().FindOrAdd(format), false);
    }
    void Width(std::int32_t column, int width) { sheet->GetColumns().SetWidth(column, column, width); }

    // The block of a cell shown with the given text in a cell of the
    // given size.
    CText Layout(Spreadsheet::Cell& cell, const std::u16string& text, int width, int height = 300)
    {
        Spreadsheet::FormattedValue value(text);
        CText block;
        // The shown text is passed apart from the cell's own value, and so is the size: the
        // rectangle here need not agree with the column width set on the sheet.
        TextDrawingUtils::BuildCellText(cell, target.dc, &value, {0, 0, width, -height}, block, 1.0);
        return block;
    }
    // A copy, so that a temporary block may be asked.
    static CText::Segment Only(const CText& block)
    {
        // Reports a failure without ending the test, so the caller goes on with an empty segment
        // instead of reading past the end of a list.
        if (block.Lines().size() != 1 || block.Lines()[0]->segments.size() != 1) {
            ADD_FAILURE() << "expected one segment";
            return {};
        }
        return block.Lines()[0]->segments[0];
    }

    TextTarget target;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
};

Spreadsheet::Style Aligned(std::uint32_t horizontal)
{
    Spreadsheet::Style format;
    format.SetHorizontalAlignment(horizontal);
    return format;
}

} // namespace

TEST_F(CellTextTest, LeftTextRunsOverEmptyAndHiddenColumnsAndIsCutAtAFilledOne)
{
    Spreadsheet::Cell& a1 = Put(0, 0, u"abcdefghij");
    // Column B adds no room because it is hidden, yet it does not stop the text either: the run
    // goes on into C and ends at the filled D.
    sheet->GetColumns().SetHidden(1, 1, true);
    Width(2, 200);
    Put(0, 3, u"x");
    // 10 characters over a 300-wide cell: 200 more in C, then cut to 6.
    const CText::Segment segment = Only(Layout(a1, u"abcdefghij", 300));
    EXPECT_EQ(segment.text, u"abcdef");
    EXPECT_EQ(segment.box.left, 0);
    EXPECT_EQ(segment.box.right, TextChars(6));
}

// A cell at half a point is laid out in a font of that size: with the
// fonts' own metrics its text is wider than at 10 points and narrower than
// at 11 (rounded, it would measure as one of them).
TEST_F(CellTextTest, HalfPointTextMeasuresBetweenTheWholeSizesAroundIt)
{
    // Real font metrics are needed here, because the point is how the measured width follows the
    // size.
    Platform::UseFixedTextMetrics(false);
    const std::u16string text = u"Measured at every size";
    std::vector<int> widths;
    for (const double size : {10.0, 10.5, 11.0}) {
        Spreadsheet::Font font;
        font.SetName(u"Arial");
        font.size = size;
        Spreadsheet::Style format;
        format.SetFont(static_cast<std::uint16_t>(book->Fonts().FindOrAdd(font)));
        Spreadsheet::Cell& cell = Put(0, 0, text);
        Format(cell, format);
        // The cell is wide enough that nothing is cut, so the width of the segment is the width of
        // the whole text.
        const CText::Segment segment = Only(Layout(cell, text, 100000));
        EXPECT_EQ(segment.text, text) << size;
        widths.push_back(segment.box.right - segment.box.left);
    }
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
}

// A format's text in several runs: cutting takes whole runs off the end
// (or the start) before characters of the next one.
TEST_F(CellTextTest, CuttingCrossesRunsFromEitherEnd)
{
    auto texts = [](const CText& block) {
        std::vector<std::u16string> shown;
        for (const auto& line : block.Lines())
            for (const CText::Segment& segment : line->segments)
                shown.push_back(segment.text);
        return shown;
    };
    Spreadsheet::Cell& a1 = Put(0, 0, u"abcdefg");
    Put(0, 1, u"x");
    Spreadsheet::FormattedValue left;
    // Seven characters in room for four: the run "fg" goes as a whole, then "e" is taken off
    // "abcde", and one run "abcd" is left.
    left.trailing = {{u"abcde", false}, {u"fg", false}};
    CText fromEnd;
    TextDrawingUtils::BuildCellText(a1, target.dc, &left, {0, 0, TextChars(4), -300}, fromEnd, 1.0);
    EXPECT_EQ(texts(fromEnd), std::vector<std::u16string>{u"abcd"});

    Spreadsheet::Cell& c1 = Put(0, 2, u"abcdefg");
    Format(c1, Aligned(Right));
    Spreadsheet::FormattedValue right;
    // Right-aligned text loses its start: the run "ab" goes, then the "c" of the next one, leaving
    // "defg" against the right edge. The "x" in B blocks this cell on its left just as it blocks
    // A1 on its right.
    right.trailing = {{u"ab", false}, {u"cdefg", false}};
    CText fromStart;
    TextDrawingUtils::BuildCellText(c1, target.dc, &right, {0, 0, TextChars(4), -300}, fromStart, 1.0);
    EXPECT_EQ(texts(fromStart), std::vector<std::u16string>{u"defg"});
    ASSERT_EQ(fromStart.Lines().size(), 1u);
    EXPECT_EQ(fromStart.Lines()[0]->segments[0].box.right, TextChars(4));
}

TEST_F(CellTextTest, CentredTextOverflowsBothWaysAndRightTextToTheLeft)
{
    Width(0, 1000);
    Width(2, 1000);
    Spreadsheet::Cell& b1 = Put(0, 1, u"abcdefghij");
    Format(b1, Aligned(Center));
    Put(0, 4, u"x"); // D stays empty, E is the last used column
    // The part that does not fit in the cell. Centring halves it, and an odd unit goes to the
    // right: an overflow of 429 would put 214 on the left and 215 on the right.
    const int d = TextChars(10) - 300;
    const CText::Segment centred = Only(Layout(b1, u"abcdefghij", 300));
    EXPECT_EQ(centred.text, u"abcdefghij");
    EXPECT_EQ(centred.box.left, -(d / 2));
    EXPECT_EQ(centred.box.right, 300 + (d - d / 2));

    // The same cell again, now with the whole overflow on the left, where the empty column A
    // offers 1000 units.
    Format(b1, Aligned(Right));
    const CText::Segment right = Only(Layout(b1, u"abcdefghij", 300));
    EXPECT_EQ(right.box.left, -d);
    EXPECT_EQ(right.box.right, 300);
}

TEST_F(CellTextTest, OverflowOfAThinLineIsIgnoredAndTheLastUsedColumnRunsFree)
{
    Spreadsheet::Cell& a1 = Put(0, 0, u"abcdefghij");
    Put(0, 1, u"x");
    const int w = TextChars(10);
    // An overflow of 11 units is still drawn whole although B is filled; with 12 the last
    // character goes.
    const CText::Segment within = Only(Layout(a1, u"abcdefghij", w - 11));
    EXPECT_EQ(within.text, u"abcdefghij");
    EXPECT_EQ(Only(Layout(a1, u"abcdefghij", w - 12)).text, u"abcdefghi");

    // C now becomes the last used column. No column after it is counted as room, and still the
    // text keeps its full width instead of being cut at 300.
    Spreadsheet::Cell& c2 = Put(1, 2, u"abcdefghij");
    const CText::Segment free = Only(Layout(c2, u"abcdefghij", 300));
    EXPECT_EQ(free.text, u"abcdefghij");
    EXPECT_EQ(free.box.right, w);
}

// The same thin-line threshold holds on the left: right-aligned text one
// line too wide is drawn whole, one unit more is cut at its start.
TEST_F(CellTextTest, OverflowOfAThinLineToTheLeftIsIgnoredToo)
{
    // Blocks the left side, so that the threshold alone decides whether the text is cut.
    Put(0, 0, u"x");
    Spreadsheet::Cell& b1 = Put(0, 1, u"abcdefghij");
    Format(b1, Aligned(Right));
    const int w = TextChars(10);
    EXPECT_EQ(Only(Layout(b1, u"abcdefghij", w - 11)).text, u"abcdefghij");
    EXPECT_EQ(Only(Layout(b1, u"abcdefghij", w - 12)).text, u"bcdefghij");
}

TEST_F(CellTextTest, RotatedTextIsCutInsteadOfOverflowing)
{
    Spreadsheet::Cell& a1 = Put(0, 0, u"abcdefghij");
    Spreadsheet::Style format;
    format.SetRotation(45);
    Format(a1, format);
    const CText block = Layout(a1, u"abcdefghij", 100, 300);
    const CText::Segment segment = Only(block);
    // No neighbour is filled, so level text would have run on to the right. Turned text is held to
    // its own cell: characters are dropped and the box ends at the cell's 100 units.
    EXPECT_EQ(segment.text, u"abcd");
    EXPECT_EQ(segment.box.left, 0);
    EXPECT_EQ(segment.box.right, 100);
    EXPECT_EQ(block.Rotation(), 45);
}

TEST_F(CellTextTest, GeneralNumbersLoseDigitsWithRoundingOrShowHashes)
{
    struct Case {
        double value;
        std::u16string text;
        int width;
        std::u16string shown; // empty: nothing at all
        std::uint16_t numberFormat = Spreadsheet::Style::None;
    };
    // A small surplus is added to most widths so that a whole number of characters fits. Rounding
    // may carry: 9.996 with room for four becomes 10.0, and 9.99E+05 with room for seven becomes
    // 1.0E+06, its exponent raised. Small numbers switch to an exponent when that is shorter, as
    // 0.0000001 does to 1E-07. Hashes appear when there is no digit to give up, as in 1E+15 at
    // four characters, or when a number format fixes the digits, as in the last two rows; below
    // one character's width not even a hash is shown.
    const std::vector<Case> cases = {
        {2.75, u"2.75", TextChars(3) + 30, u"2.8"},
        {2.75, u"2.75", TextChars(1) + 30, u"3"},
        {9.996, u"9.996", TextChars(4) + 8, u"10.0"},
        {-19.96, u"-19.96", TextChars(5) + 8, u"-20.0"},
        {1.23456789e15, u"1.23456789E+15", TextChars(8) + 8, u"1.23E+15"},
        {1.2345, u"1.2345", TextChars(4) + 8, u"1.23"},
        {9.99e5, u"9.99E+05", TextChars(7) + 8, u"1.0E+06"},
        {1e15, u"1E+15", TextChars(4) + 8, u"####"},
        {1e-7, u"0.0000001", TextChars(8) + 8, u"1E-07"},
        {-1.5e-8, u"-0.000000015", TextChars(8) + 8, u"-1.5E-08"},
        {123456, u"123456.00", TextChars(4) + 8, u"####", 2},
        {123456, u"123456.00", TextChars(1) - 8, u"", 2},
    };
    for (const Case& c : cases) {
        Spreadsheet::Cell& cell = Put(0, 0, c.value);
        Spreadsheet::Style format;
        if (c.numberFormat != Spreadsheet::Style::None)
            format.SetNumberFormat(c.numberFormat);
        Format(cell, format);
        const CText block = Layout(cell, c.text, c.width);
        if (c.shown.empty()) {
            EXPECT_TRUE(block.Lines().empty()) << std::string(c.text.begin(), c.text.end());
            continue;
        }
        const CText::Segment segment = Only(block);
        EXPECT_EQ(segment.text, c.shown) << std::string(c.text.begin(), c.text.end());
        // Strictly narrower than the cell: numbers do not spill over into neighbours.
        EXPECT_LT(segment.box.right - segment.box.left, c.width);
        EXPECT_EQ(segment.box.right, c.width); // numbers sit at the right
    }
}

TEST_F(CellTextTest, HyperlinkWithoutOwnFontIsUnderlinedInTheHotLightColour)
{
    Spreadsheet::Cell& a1 = Put(0, 0, u"link");
    sheet->GetHyperlinks().Add(Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(&a1));
    const CText block = Layout(a1, u"link", 1000);
    EXPECT_TRUE(block.Font().u);
    ASSERT_EQ(block.Lines().size(), 1u);
    EXPECT_TRUE(block.Lines()[0]->colourSet);
    // Stored as 0x00BBGGRR, so this is red 00, green 66, blue CC.
    EXPECT_EQ(block.Lines()[0]->colour, 0xCC6600u);

    Spreadsheet::Cell& a2 = Put(1, 0, u"plain");
    EXPECT_FALSE(Layout(a2, u"plain", 1000).Lines()[0]->colourSet);
}

TEST_F(CellTextTest, WrappedTextShowsTheLinesEndingAtMost40BelowTheCell)
{
    Spreadsheet::Cell& a1 = Put(0, 0, u"aa bb cc dd");
    Spreadsheet::Style format;
    format.SetWrap(true);
    format.SetVerticalAlignment(Spreadsheet::Alignment::Top);
    Format(a1, format);
    const int e = TextLine();
    // Three characters of width hold one word per line, which makes four lines. The fourth ends at
    // -4e, 41 units below this cell's bottom edge, and is left out; in the taller cell further
    // down it ends 39 below and stays.
    const CText shown = Layout(a1, u"aa bb cc dd", TextChars(3), 4 * e - 41);
    ASSERT_EQ(shown.Lines().size(), 3u);
    // The third line runs from two to three line heights down, and its box is two characters wide:
    // the space after the word is not counted.
    EXPECT_EQ(shown.Lines()[2]->segments[0].box, (CRect{0, -2 * e, TextChars(2), -3 * e}));
    EXPECT_EQ(shown.Lines()[2]->segments[0].text, u"cc");
    EXPECT_EQ(Layout(a1, u"aa bb cc dd", TextChars(3), 4 * e - 39).Lines().size(), 4u);
}

TEST_F(CellTextTest, RotationBecomesEscapementAndIsDrawnWithIt)
{
    // Up to 90 the angle is multiplied by ten. From 91 to 180 it counts clockwise from 90, so 91
    // is one degree down, -10 tenths, and 180 is -900. The value 255 gives no turn at all.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {45, 450}, {90, 900}, {91, -10}, {180, -900}, {255, 0}};
    for (const auto& [rotation, escapement] : cases)
        EXPECT_EQ(TextDrawingUtils::RotationToEscapement(rotation), escapement) << rotation;

    Spreadsheet::Cell& a1 = Put(0, 0, u"up");
    Spreadsheet::Style format;
    format.SetRotation(45);
    Format(a1, format);
    const CText block = Layout(a1, u"up", 500, 500);
    // The rectangle has the 500 x 500 size used for the layout, moved away from the origin so that
    // the offset shows in the written position.
    TextDrawingUtils::DrawText(block, target.dc, {100, -100, 600, -600}, 1.0);
    ASSERT_EQ(target.dc.written.size(), 1u);
    EXPECT_EQ(target.dc.written[0].escapement, 450);
    // Counter-clockwise text starts from the cell's bottom edge.
    EXPECT_EQ(target.dc.written[0].y, -600 - Only(block).box.top);
}

TEST_F(CellTextTest, DetachedCellFailsTheWorksheetCheck)
{
    // Belongs to no sheet, so there are no columns to ask for room.
    Spreadsheet::Cell detached;
    CText block;
    try {
        TextDrawingUtils::WrapText(detached, target.dc, Spreadsheet::FormattedValue(u"x"), {0, 0, 100, -100}, block, 1.0);
        ADD_FAILURE() << "no failure";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"WrapText: invalid worksheet pointer");
    }
    // With a null value the same detached cell raises nothing and leaves the block without lines.
    TextDrawingUtils::BuildCellText(detached, target.dc, nullptr, {0, 0, 100, -100}, block, 1.0);
    EXPECT_TRUE(block.Lines().empty());
}

TEST_F(CellTextTest, OverflowWrappingAndTurnedTextMatchTheirPicture)
{
    Platform::UseFixedTextMetrics(false);
    TextTarget picture(300, 100);
    // The whole image in units: 300 pixels at 96 dpi are 3125 and 100 pixels are 1042.
    picture.dc.FillRect({0, 0, 3125, -1042}, 0xFFFFFF);
    Width(0, 1000);
    Width(1, 1000);
    Width(2, 1000);
    Spreadsheet::Cell& overflow = Put(0, 0, u"Runs over into B");
    Spreadsheet::Cell& wrapped = Put(1, 1, u"Wrapped into lines");
    Spreadsheet::Style wrap;
    wrap.SetWrap(true);
    wrap.SetVerticalAlignment(Spreadsheet::Alignment::Top);
    Format(wrapped, wrap);
    Spreadsheet::Cell& turned = Put(1, 2, u"Turned");
    Spreadsheet::Style turn;
    turn.SetRotation(45);
    Format(turned, turn);

    struct Shown {
        Spreadsheet::Cell* cell;
        std::u16string text;
        CRect at;
    };
    // The first rectangle is only 600 wide so that its text has to run out of it. B1 is empty, as
    // the wrapped text sits one row lower, and therefore does not stop it.
    const std::vector<Shown> cells = {{&overflow, u"Runs over into B", {0, 0, 600, -250}},
                                      {&wrapped, u"Wrapped into lines", {1000, -250, 2000, -1000}},
                                      {&turned, u"Turned", {2000, -250, 3000, -1000}}};
    for (const Shown& shown : cells) {
        picture.dc.FrameRect(shown.at, 10, 0xDDDCDA);
        Spreadsheet::FormattedValue value(shown.text);
        CText block;
        // Laid out as if the cell began at the origin; DrawText then moves the block to the cell's
        // place.
        TextDrawingUtils::BuildCellText(*shown.cell, picture.dc, &value,
                                        {0, 0, shown.at.right - shown.at.left, shown.at.bottom - shown.at.top}, block,
                                        1.0);
        TextDrawingUtils::DrawText(block, picture.dc, shown.at, 1.0);
    }
    EXPECT_EQ(drawing_test::CompareGolden(picture.image, "cell_text", Platform::RenderTolerance()), "");
}
