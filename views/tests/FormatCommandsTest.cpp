// The formatting commands over a real layered book: which rows, columns and
// cells each level of range changes, what stays untouched, and that the
// result survives the XML format.

#include "views/FormatCommands.h"
#include "views/tests/GridTestSupport.h"

#include "foundation/Assert.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Style.h"
#include "storage/xml/book/Storage.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Styles.h"

#include <gtest/gtest.h>

namespace {

namespace FI = FormattingBar::Impl;
namespace SE = SpreadsheetExtractors;
using grid_test::CGridFixture;

// Helpers for the tests below. Each takes an A1 name or a zero-based row or column, looks the
// object up in f.sheet and resolves its style index in f.book at the moment of the call, so a test
// may swap the sheet, or the book and sheet together, and go on using them.
class FormatCommandsFixture : public ::testing::Test {
protected:
    // Values in A1 and C3 make the used range A1:C3.
    void UseA1ToC3()
    {
        f.Put("A1", _st_variant(1.0));
        f.Put("C3", _st_variant(u"x"));
    }
    Spreadsheet::Datasheet* Sheet() { return f.sheet.Get(); }
    Spreadsheet::Cell* At(const char* a1)
    {
        const _st_range r = CGridFixture::Cell(a1);
        return f.sheet->FindCell(r.first.row, r.first.column);
    }
    // A cell that does not exist and a cell that is not bold both read as false. Where the
    // difference matters, a test asks At for null as well.
    bool IsBold(const char* a1)
    {
        const Spreadsheet::Cell* cell = At(a1);
        const Spreadsheet::Font* font = cell ? SE::Font(cell) : nullptr;
        return font && font->b;
    }
    const Spreadsheet::Style* FormatOf(const char* a1)
    {
        const Spreadsheet::Cell* cell = At(a1);
        return cell ? SE::Style(f.book.Get(), cell->StyleIndex()) : nullptr;
    }
    // Null covers both a row the sheet does not hold and a row whose index gives no format, so a
    // null here says that nothing was set on the row as a whole.
    const Spreadsheet::Style* RowFormat(std::int32_t row)
    {
        const Spreadsheet::Row* line = f.sheet->FindRow(row);
        return line ? SE::Style(f.book.Get(), line->StyleIndex()) : nullptr;
    }
    const Spreadsheet::Style* ColumnFormat(std::int32_t column)
    {
        return SE::Style(f.book.Get(), f.sheet->GetColumns().StyleIndex(column));
    }
    // Gives the index of the cell's own fill, or 0xFFFF when the cell is missing or its format
    // does not set MaskFill. The mask is tested first because the fill index counts only when the
    // format claims it.
    std::uint16_t FillOf(const char* a1)
    {
        const Spreadsheet::Style* format = FormatOf(a1);
        return format && (format->mask & Spreadsheet::Style::MaskFill) ? format->fill : 0xFFFF;
    }
    // The line styles of the cell's own border: bottom, left, top, right (0 none).
    std::array<std::int32_t, 4> Edges(const char* a1)
    {
        const Spreadsheet::Style* format = FormatOf(a1);
        // The border index is read only under MaskBorder; without the bit the border stays null
        // and the result is four zeros.
        const Spreadsheet::Border* border =
            format && (format->mask & Spreadsheet::Style::MaskBorder) ? SE::Border(f.book.Get(), format->border) : nullptr;
        // An edge can be absent from a border that exists, so it is tested before Style() is
        // asked; an absent edge reads 0, like no border at all.
        auto style = [](const Spreadsheet::Border::Edge& edge) { return edge ? edge->Style() : 0; };
        if (!border)
            return {0, 0, 0, 0};
        return {style(border->Bottom()), style(border->Left()), style(border->Top()), style(border->Right())};
    }

    CGridFixture f;
};

// The three commands build on one another on one sheet: size goes onto cells that are already bold
// and partly italic, and the values typed at the end pick up what the row and column commands left
// behind.
TEST_F(FormatCommandsFixture, EachLevelOfRangeChangesItsOwnFormats)
{
    UseA1ToC3();
    // The whole sheet: the nine used cells, no row or column format.
    FI::SetFont<FI::Bold>(_st_range::FromText("A1:XFD1048576"), Sheet(), true);
    for (const char* a1 : {"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"})
        EXPECT_TRUE(IsBold(a1)) << a1;
    // The whole-sheet command must stay on cells. D1 and A4 are the nearest neighbours outside
    // A1:C3, so they would be the first to show a command that ran too far.
    EXPECT_EQ(RowFormat(0), nullptr);
    EXPECT_EQ(ColumnFormat(0), nullptr);
    EXPECT_EQ(At("D1"), nullptr);
    EXPECT_EQ(At("A4"), nullptr);

    // Entire columns: the column format and the used cells below it, and no
    // cell past the used range.
    FI::SetFont<FI::Italic>(_st_range::EntireColumns(1, 2), Sheet(), true);
    // Columns are zero-based and both ends count: 1 to 2 is B and C. That is why index 2 below is
    // column C and why A3 must stay upright.
    ASSERT_NE(ColumnFormat(1), nullptr);
    EXPECT_TRUE(SE::Font(f.book.Get(), ColumnFormat(2)->font)->i);
    EXPECT_TRUE(SE::Font(At("B3"))->i);
    EXPECT_FALSE(SE::Font(At("A3"))->i);
    EXPECT_EQ(At("B4"), nullptr);
    // Formatting whole columns must not widen the used range, otherwise later commands on whole
    // rows or the whole sheet would reach further than the data.
    EXPECT_EQ(Sheet()->UsedRange().range, _st_range::FromText("A1:C3"));

    // Entire rows: rows past the used range get a row format and no cells.
    FI::SetFont<FI::Size>(_st_range::EntireRows(2, 5), Sheet(), 20);
    // Rows 2 to 5 are rows 3 to 6 in A1 names, so RowFormat(5) belongs to row 6, where no cell may
    // appear yet.
    ASSERT_NE(RowFormat(5), nullptr);
    EXPECT_EQ(SE::Font(f.book.Get(), RowFormat(5)->font)->size, 20);
    EXPECT_EQ(SE::Font(At("A3"))->size, 20);
    EXPECT_EQ(At("A6"), nullptr);

    // Values typed later past the used range show the row's or the column's format.
    ASSERT_TRUE(SE::SetCellText(_st_address(0, _st_point(5, 0)), *f.book, u"7"));
    // Point (5, 0) is A6. The cell is made by the typing and takes its size from row 6, as column
    // A has no format of its own.
    EXPECT_EQ(SE::Font(At("A6"))->size, 20);
    // Point (9, 1) is B10. Row 10 lies outside the formatted rows, so the italic can come only
    // from column B.
    ASSERT_TRUE(SE::SetCellText(_st_address(0, _st_point(9, 1)), *f.book, u"typed"));
    EXPECT_TRUE(SE::Font(At("B10"))->i);
}

// The bold command on whole rows looks at the first row's own format. When that is bold already it
// leaves the whole range alone, even row 3, which is not bold.
TEST_F(FormatCommandsFixture, BoldRowsStopWhenTheFirstRowIsBoldAlready)
{
    UseA1ToC3();
    Spreadsheet::Font bold;
    bold.b = true;
    Spreadsheet::Style boldFormat;
    // The font goes into the book first because the format refers to it by index; the format is
    // then added in the same way and the row takes that index.
    boldFormat.SetFont(f.book->Fonts().FindOrAdd(bold));
    f.sheet->GetRow(1, true)->SetStyleIndex(f.book->Styles().FindOrAdd(boldFormat));
    // Counted after the prepared font and format are in the book, so any growth seen below would
    // come from the command.
    const unsigned formats = f.book->Styles().Count();
    const unsigned fonts = f.book->Fonts().Count();

    FI::SetFont<FI::Bold>(_st_range::EntireRows(1, 3), Sheet(), true);
    EXPECT_FALSE(IsBold("A3"));
    // Index 3 is row 4, past the used range. Its absence shows that the command made no row before
    // it stopped.
    EXPECT_EQ(f.sheet->FindRow(3), nullptr);
    EXPECT_EQ(f.book->Styles().Count(), formats);
    EXPECT_EQ(f.book->Fonts().Count(), fonts);
}

// The same range gets a font command and a fill command with row 2 hidden: the font passes over
// the hidden row, the fill does not.
TEST_F(FormatCommandsFixture, FontsSkipHiddenRowsAndFillsReachThem)
{
    UseA1ToC3();
    f.sheet->GetRows().SetHidden(1, 1, true);
    const _st_range range = _st_range::FromText("A1:C3");
    FI::SetFont<FI::Bold>(range, Sheet(), true);
    // B1 and B3 hold no value, so their being bold shows that the range was walked on both sides
    // of the hidden row.
    EXPECT_TRUE(IsBold("B1"));
    EXPECT_FALSE(IsBold("B2"));
    EXPECT_TRUE(IsBold("B3"));

    FI::SetFont<FI::Fill>(range, Sheet(), Spreadsheet::Color::FromRgb(0x00FFFF));
    EXPECT_NE(FillOf("B2"), 0xFFFF);
    // Equal indexes mean that the hidden cell and the visible one share one fill entry in the
    // book.
    EXPECT_EQ(FillOf("B2"), FillOf("A1"));
    EXPECT_EQ(SE::Fill(f.book.Get(), FillOf("B2"))->GetPattern(), Spreadsheet::Fill::PatternSolid);
}

TEST_F(FormatCommandsFixture, APlainRangeReachesItsEmptyCells)
{
    UseA1ToC3();
    FI::SetFont<FI::Name>(_st_range::FromText("A1:Z1"), Sheet(), u"Serif");
    FI::SetFont<FI::Fill>(_st_range::FromText("A2:Z2"), Sheet(), Spreadsheet::Color::FromRgb(0x0000FF));
    // The 26 columns are A to Z. Row 1 has a value only in A1 and row 2 has none, so nearly all of
    // these cells exist because the commands made them.
    for (std::int32_t c = 0; c < 26; ++c) {
        const Spreadsheet::Cell* named = f.sheet->FindCell(0, c);
        ASSERT_NE(named, nullptr) << c;
        EXPECT_EQ(SE::Font(named)->name, u"Serif");
        const Spreadsheet::Cell* filled = f.sheet->FindCell(1, c);
        ASSERT_NE(filled, nullptr) << c;
        EXPECT_NE(SE::Fill(filled), nullptr);
    }

    // A value typed later into a formatted empty cell shows the format.
    FI::SetFont<FI::Bold>(_st_range::FromText("E5"), Sheet(), true);
    // Point (4, 4) is E5, the cell just made bold while empty.
    ASSERT_TRUE(SE::SetCellText(_st_address(0, _st_point(4, 4)), *f.book, u"typed"));
    EXPECT_TRUE(IsBold("E5"));
}

// The bold range touches the last column and the fill range the last row; each is cut back in that
// direction and kept as given in the other. The bold command has to run first, because the fill
// makes cells out to column Z and would move the edge of the data.
TEST_F(FormatCommandsFixture, ARangeToTheSheetsEdgeStopsAtTheData)
{
    UseA1ToC3();
    FI::SetFont<FI::Bold>(_st_range::FromText("B1:XFD2"), Sheet(), true);
    FI::SetFont<FI::Fill>(_st_range::FromText("A2:Z1048576"), Sheet(), Spreadsheet::Color::FromRgb(0x0000FF));
    // Z3 is inside the fill's own columns and in the last used row, so it is filled although no
    // data lies there; row 4 is past the data and stays empty.
    EXPECT_NE(FillOf("Z3"), 0xFFFF);
    EXPECT_EQ(At("A4"), nullptr);
    EXPECT_TRUE(IsBold("C2"));
    EXPECT_EQ(At("D1"), nullptr);
    // Three used rows by the 26 columns A to Z give at most 78 cells. Running to the sheet's edge
    // would make over a million in a single column.
    EXPECT_LE(f.sheet->CellCount(), 3u * 26u);
}

TEST_F(FormatCommandsFixture, RepeatedCommandsInternOnce)
{
    UseA1ToC3();
    const _st_range range = _st_range::FromText("A1:B2");
    // The four cells of A1:B2 start from the same format, so one new font and one new format serve
    // them all, and the second, identical command must find both again.
    const unsigned formats = f.book->Styles().Count();
    const unsigned fonts = f.book->Fonts().Count();
    FI::SetFont<FI::Bold>(range, Sheet(), true);
    FI::SetFont<FI::Bold>(range, Sheet(), true);
    EXPECT_EQ(f.book->Fonts().Count(), fonts + 1);
    EXPECT_EQ(f.book->Styles().Count(), formats + 1);

    // The alignment a cell already shows keeps its format index.
    FI::SetFont<FI::Alignment>(range, Sheet(), {Spreadsheet::Alignment::Center, Spreadsheet::Alignment::HorizontalMask});
    const std::uint16_t centred = At("A1")->StyleIndex();
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(FormatOf("A1")->align), Spreadsheet::Alignment::Center);
    FI::SetFont<FI::Alignment>(range, Sheet(), {Spreadsheet::Alignment::Center, Spreadsheet::Alignment::HorizontalMask});
    EXPECT_EQ(At("A1")->StyleIndex(), centred);
    FI::SetFont<FI::Alignment>(range, Sheet(), {Spreadsheet::Alignment::Top, Spreadsheet::Alignment::VerticalMask});
    // The vertical command passes the vertical mask, so it replaces just that part of the
    // alignment and the Center set earlier stays beside Top.
    EXPECT_EQ(FormatOf("B2")->align & 0xFFF, Spreadsheet::Alignment::Center | Spreadsheet::Alignment::Top);
}

// A null sheet is accepted and ignored, while a sheet without a workbook raises the assertion, as
// the formats have no book to live in.
TEST_F(FormatCommandsFixture, WithoutASheetNothingAndWithoutABookTheCheck)
{
    FI::SetFont<FI::Bold>(_st_range::FromText("A1"), nullptr, true);
    Spreadsheet::Datasheet orphan(nullptr, 0);
    try {
        FI::SetFont<FI::Bold>(_st_range::FromText("A1"), &orphan, true);
        // Reached only when SetFont returns normally; FAIL records the failure and leaves the test
        // instead of throwing, so the handler below does not catch it.
        FAIL() << "no check";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"Impl::SetFont: Workbook object is NULL");
    }
    EXPECT_THROW(FI::SetFont<FI::Border>(_st_range::FromText("A1"), &orphan, 0), CAssertException);
    EXPECT_THROW(FI::SetFont<FI::NumberFormat>(_st_range::FromText("A1"), &orphan, 2), CAssertException);
}

TEST_F(FormatCommandsFixture, BorderKindsDrawTheirEdges)
{
    using EdgeSet = std::array<std::int32_t, 4>; // bottom, left, top, right
    // One border command on a fresh sheet and the edges expected afterwards; cells not named are
    // not checked.
    struct Case {
        std::uint8_t kind;
        const char* range;
        std::vector<std::pair<const char*, EdgeSet>> expected;
    };
    const EdgeSet none{0, 0, 0, 0};
    // Kind 4 outlines the range with line style 1 and kind 6 with style 3; 1, 7, 2 and 5 draw the
    // bottom, top, left and right side; 0 draws each line and 3 leaves none. A line between two
    // cells is kept by one of them: for kind 0 on B2:C3 the line between B2 and C2 is C2's left
    // edge, so B2 reads 0 on the right.
    const std::vector<Case> cases = {
        {4, "B2:D4", {{"B2", {0, 1, 1, 0}}, {"C2", {0, 0, 1, 0}}, {"D2", {0, 0, 1, 1}}, {"B3", {0, 1, 0, 0}},
                      {"C3", none}, {"D3", {0, 0, 0, 1}}, {"B4", {1, 1, 0, 0}}, {"C4", {1, 0, 0, 0}}, {"D4", {1, 0, 0, 1}}}},
        {6, "B2:D4", {{"B2", {0, 3, 3, 0}}, {"C3", none}, {"D4", {3, 0, 0, 3}}}},
        {0, "B2:C3", {{"B2", {0, 1, 1, 0}}, {"C2", {0, 1, 1, 1}}, {"B3", {1, 1, 1, 0}}, {"C3", {1, 1, 1, 1}}}},
        {1, "B2:D4", {{"B2", none}, {"C3", none}, {"B4", {1, 0, 0, 0}}, {"C4", {1, 0, 0, 0}}, {"D4", {1, 0, 0, 0}}}},
        {7, "B2:D4", {{"C2", {0, 0, 1, 0}}, {"C4", none}}},
        {2, "B2:D4", {{"B3", {0, 1, 0, 0}}, {"C3", none}}},
        {5, "B2:D4", {{"D3", {0, 0, 0, 1}}, {"C3", none}}},
        {0, "E6", {{"E6", {1, 1, 1, 1}}}},
        {3, "E6", {{"E6", none}}},
    };
    // Gives each sheet its own name, CaseA for the first case up to CaseI for the ninth.
    int n = 0;
    for (const Case& c : cases) {
        // Each case on a sheet of its own; the helpers read f.sheet.
        f.sheet = f.AddSheet(u"Case" + std::u16string(1, char16_t(u'A' + n++)));
        FI::SetFont<FI::Border>(_st_range::FromText(c.range), Sheet(), c.kind);
        for (const auto& [a1, edges] : c.expected)
            EXPECT_EQ(Edges(a1), edges) << "kind " << int(c.kind) << " on " << c.range << " at " << a1;
    }
}

TEST_F(FormatCommandsFixture, BordersOnWholeLinesStayInTheUsedRange)
{
    UseA1ToC3();
    FI::SetFont<FI::Border>(_st_range::FromText("A1:XFD1048576"), Sheet(), 0);
    // B2 lies inside the used range, yet kind 0 on the whole sheet leaves it without an edge.
    EXPECT_EQ(Edges("B2"), (std::array<std::int32_t, 4>{0, 0, 0, 0}));

    FI::SetFont<FI::Border>(_st_range::EntireRows(4, 5), Sheet(), 4);
    // Rows 4 to 5 are rows 5 and 6, below the data, and the box still gets its cells there. Its
    // width is cut to columns A to C, so the right side falls on C6 and D5 is not made.
    EXPECT_EQ(Edges("A5"), (std::array<std::int32_t, 4>{0, 1, 1, 0}));
    EXPECT_EQ(Edges("C6"), (std::array<std::int32_t, 4>{1, 0, 0, 1}));
    EXPECT_EQ(At("D5"), nullptr);
}

TEST_F(FormatCommandsFixture, FormatsSurviveTheXmlFormat)
{
    // A book as the program opens it, with the format's default font.
    f.book = grid_test::ThroughXml(*f.app, *f.book);
    // The sheet has to be fetched again from the new book, as the helpers resolve a cell's style
    // index in f.book.
    f.sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>(dynamic_cast<Spreadsheet::Datasheet*>(f.book->GetSheets().Item(0u)));
    ASSERT_NE(f.sheet, nullptr);
    UseA1ToC3();
    FI::SetFont<FI::Bold>(_st_range::FromText("A1"), Sheet(), true);
    FI::SetFont<FI::Italic>(_st_range::FromText("A1"), Sheet(), true);
    FI::SetFont<FI::Underline>(_st_range::FromText("B1"), Sheet(), 1);
    FI::SetFont<FI::Strikethrough>(_st_range::FromText("B1"), Sheet(), true);
    FI::SetFont<FI::Name>(_st_range::FromText("C1"), Sheet(), u"Serif");
    FI::SetFont<FI::Size>(_st_range::FromText("C1"), Sheet(), 14);
    FI::SetFont<FI::Color>(_st_range::FromText("A2"), Sheet(), Spreadsheet::Color::FromRgb(0x0000FF));
    FI::SetFont<FI::Fill>(_st_range::FromText("B2"), Sheet(), Spreadsheet::Color::FromRgb(0x00FFFF));
    FI::SetFont<FI::Border>(_st_range::FromText("B2:C3"), Sheet(), 6);
    FI::SetFont<FI::Alignment>(_st_range::FromText("C2"), Sheet(), {Spreadsheet::Alignment::Right, Spreadsheet::Alignment::HorizontalMask});
    FI::SetFont<FI::Alignment>(_st_range::FromText("C2"), Sheet(), {Spreadsheet::Alignment::Top, Spreadsheet::Alignment::VerticalMask});
    FI::SetFont<FI::NumberFormat>(_st_range::FromText("A3"), Sheet(), 10);
    FI::SetFont<FI::Size>(_st_range::FromText("A3"), Sheet(), 10.5);

    auto loaded = grid_test::ThroughXml(*f.app, *f.book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(0u));
    ASSERT_NE(sheet, nullptr);
    // These are the nine cells of A1:C3. Each was named by a command above or lies in the bordered
    // B2:C3, so both books must hold it.
    for (const char* a1 : {"A1", "B1", "C1", "A2", "B2", "C2", "B3", "C3", "A3"}) {
        const _st_range r = CGridFixture::Cell(a1);
        const Spreadsheet::Cell* before = f.sheet->FindCell(r.first.row, r.first.column);
        const Spreadsheet::Cell* after = sheet->FindCell(r.first.row, r.first.column);
        ASSERT_NE(after, nullptr) << a1;
        Spreadsheet::Font wrote, read;
        // Fonts are compared as the built result and not by index, since the two books may number
        // their entries differently.
        SE::BuildFont(before, wrote);
        SE::BuildFont(after, read);
        EXPECT_EQ(read.b, wrote.b) << a1;
        EXPECT_EQ(read.i, wrote.i) << a1;
        EXPECT_EQ(read.u, wrote.u) << a1;
        EXPECT_EQ(read.s, wrote.s) << a1;
        EXPECT_EQ(read.name, wrote.name) << a1;
        EXPECT_EQ(read.size, wrote.size) << a1;
        EXPECT_EQ(read.clr, wrote.clr) << a1;
        const Spreadsheet::Fill* fillBefore = SE::Fill(before);
        const Spreadsheet::Fill* fillAfter = SE::Fill(after);
        // Both cells must have a fill or both lack one. Having passed this, a non-null fillBefore
        // guarantees that fillAfter can be dereferenced too.
        ASSERT_EQ(fillBefore == nullptr, fillAfter == nullptr) << a1;
        if (fillBefore) {
            EXPECT_TRUE(*fillBefore == *fillAfter) << a1;
        }
        EXPECT_TRUE(*SE::Border(before) == *SE::Border(after)) << a1;
        EXPECT_EQ(SE::HorizontalAlignment(after), SE::HorizontalAlignment(before)) << a1;
        EXPECT_EQ(SE::NumberFormatId(after), SE::NumberFormatId(before)) << a1;
    }
    // Writes the loaded book and a further round trip of it, and expects the same output: after
    // one load, saving and opening again must change nothing more.
    EXPECT_EQ(XmlStorage::CStorage::Write(*loaded, false), XmlStorage::CStorage::Write(*grid_test::ThroughXml(*f.app, *loaded), false));
}

TEST_F(FormatCommandsFixture, OddFontNamesApplyAsTyped)
{
    UseA1ToC3();
    const std::u16string longName(10000, u'W');
    std::u16string controls = u"Fa\x0001ce\t\r\n";
    // The zero character is appended by itself because building a string from a literal stops at
    // the first one; the x after it would be lost if the name were cut there.
    controls.push_back(u'\0');
    controls += u"x";
    FI::SetFont<FI::Name>(_st_range::FromText("A1"), Sheet(), longName);
    FI::SetFont<FI::Name>(_st_range::FromText("B1"), Sheet(), controls);
    EXPECT_EQ(SE::Font(At("A1"))->name, longName);
    EXPECT_EQ(SE::Font(At("B1"))->name, controls);
}

} // namespace
