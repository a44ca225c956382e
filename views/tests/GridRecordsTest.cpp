// The cell layout records of the visible area.

#include "GridTestSupport.h"

#include "drawing/CellText.h"
#include "foundation/Utf.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Factory.h"
#include "model/DataView.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Hyperlink.h"
#include "model/IncrementalStyle.h"
#include "model/RichText.h"
#include "model/Row.h"
#include "drawing/RichText.h"
#include "model/Style.h"
#include "workbook/ConditionalFormatEval.h"

#include <functional>

using grid_test::CGridFixture;
using VirtualControls::CDatasheetView;

namespace {

// Adds formats, rich text and a lookup of records to the common fixture. Nothing is painted here:
// the tests read the layout that the view has worked out for each cell.
class CRecordsFixture : public CGridFixture {
public:
    std::uint16_t FillFormat(std::uint32_t colour)
    {
        Spreadsheet::Style format;
        format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(colour))));
        return book->Styles().FindOrAdd(format);
    }
    std::uint16_t BorderFormat(std::int32_t style)
    {
        Spreadsheet::Style format;
        format.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(style, Spreadsheet::Color::FromRgb(0))));
        return book->Styles().FindOrAdd(format);
    }
    // Finds the record whose range covers the cell, so any cell of a merge leads to the merge's
    // one record. The result is null if there is none. The record belongs to the view, so tests
    // scroll first and look it up afterwards.
    const CDatasheetView::CDrawInfo* RecordOf(const char* a1)
    {
        const _st_range at = Cell(a1);
        const CDatasheetView::CDrawInfo* found = nullptr;
        for (const auto& info : view->Records())
            if (info->range.Contains(at.first)) {
                // The search goes on after a hit, so a second record over the same cell makes the
                // test fail instead of going unnoticed.
                EXPECT_EQ(found, nullptr) << a1 << " has two records";
                found = info.Get();
            }
        return found;
    }
    // A cell holding rich text of two runs, the second in its own green;
    // the cell's format is aligned (across, and up and down where the word
    // says) and its font red.
    void PutRich(const char* a1, std::uint32_t alignment)
    {
        namespace RT = Spreadsheet::RichText;
        // The text is nested as text, block, paragraph and run. The first run gets no style of its
        // own and so shows what it takes over from the cell.
        auto text = Spreadsheet::MakeShared<RT::Text>();
        auto block = Spreadsheet::MakeShared<RT::Block>();
        auto paragraph = Spreadsheet::MakeShared<RT::P>();
        paragraph->Insert(Spreadsheet::MakeShared<RT::Div>(u"Rich "));
        auto green = Spreadsheet::MakeShared<RT::Div>(u"run");
        // The mask bit is set along with the colour, for this run only, so that the green counts
        // as its own and is not replaced by the font's red.
        green->GetStyle().mask |= 0x08;
        green->GetStyle().color = Spreadsheet::Color::FromRgb(0x00FF00);
        paragraph->Insert(green);
        block->Insert(paragraph);
        text->Insert(block);
        // The cell's plain value is the two runs joined, "Rich " and "run", so value and rich text
        // agree.
        Spreadsheet::Cell& cell = Put(a1, u"Rich run");
        cell.Extra().richText = text;
        Spreadsheet::Font red;
        red.clr = Spreadsheet::Color::FromRgb(0x0000FF);
        Spreadsheet::Style format;
        format.SetFont(book->Fonts().FindOrAdd(red));
        // The same word goes to both setters. The vertical one is called only if the word has
        // vertical bits; otherwise the format keeps its default, which the tests expect to be the
        // bottom.
        format.SetHorizontalAlignment(alignment);
        if (alignment & Spreadsheet::Alignment::VerticalMask)
            format.SetVerticalAlignment(alignment);
        cell.SetStyle(book->Styles().FindOrAdd(format), false);
    }
    // Keeps objects alive that the model knows only by a plain pointer, such as the view settings
    // of the zeros case.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Object>> kept;
};

// The setup runs before the view is shown and fills the book and model. The check runs after it
// and may use the view, scrolling included.
struct RecordCase {
    const char* name;
    std::function<void(CRecordsFixture&)> setup;
    std::function<void(CRecordsFixture&)> check;
};

} // namespace

TEST(GridRecords, EachVisibleCellGetsTheRecordItsFormatsAndValueCallFor)
{
    using F = CRecordsFixture;
    const RecordCase cases[] = {
        {"an empty cell in a filled row has the fill and no text",
         [](F& f) { f.sheet->GetRow(4, true)->SetStyleIndex(f.FillFormat(0x00FF00)); },
         [](F& f) {
             // The setup's row 4 counts from 0 and is row 5 here. Column C is arbitrary, as the
             // fill belongs to the whole row.
             const auto* info = f.RecordOf("C5");
             ASSERT_NE(info, nullptr);
             // The record exists for the row's fill alone, so code that reads a record has to
             // allow for a null cell.
             EXPECT_EQ(info->cell, nullptr);
             ASSERT_NE(info->fill, nullptr);
             EXPECT_EQ(info->fill->Foreground(), Spreadsheet::Color::FromRgb(0x00FF00));
             EXPECT_FALSE(info->text);
         }},
        {"an empty cell without a fill has none", [](F&) {},
         [](F& f) { EXPECT_EQ(f.RecordOf("C5"), nullptr); }},
        {"a row's partial-format fill wins over the cell's own",
         [](F& f) {
             f.Put("B2", 1.0).SetStyle(f.FillFormat(0x0000FF), false);
             Spreadsheet::IncrementalStyle partial;
             partial.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0xFF0000));
             // Row 1 is row 2 of the sheet, the row of B2. Its partial format is blue in the
             // view's order, against the cell's own red.
             f.sheet->GetRow(1, true)->SetIncrementalStyleIndex(f.book->IncrementalStyles().FindOrAdd(partial));
         },
         [](F& f) {
             const auto* info = f.RecordOf("B2");
             ASSERT_NE(info, nullptr);
             ASSERT_NE(info->fill, nullptr);
             EXPECT_EQ(info->fill->Foreground(), Spreadsheet::Color::FromRgb(0xFF0000));
         }},
        {"an empty position deep inside a format over nearly the whole sheet shows its fill, and no cell is made",
         [](F& f) {
             // The only cell of the sheet, which gives the count at the end its expected value of
             // 1.
             f.Put("A1", 1.0);
             namespace CF = Spreadsheet::ConditionalFormatting;
             auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(Spreadsheet::Factory::Current().CreateItem());
             // About 17 billion positions. Anything that visits or creates them one by one would
             // not finish, so both evaluation and layout have to work from the range itself.
             item->Ranges() = {CGridFixture::Cell("A1:XFC1048575")};
             f.sheet->GetConditionalFormats().Add(item);
             Spreadsheet::IncrementalStyle partial;
             partial.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0x00FFFF));
             CF::Rules::Rule* blanks = Spreadsheet::Factory::Current().CreateContainsBlanks();
             blanks->dxf = f.book->IncrementalStyles().FindOrAdd(partial);
             item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(blanks));
             WbLib::ConditionalFormatting::ApplyAll(*item);
         },
         [](F& f) {
             // The top row counts from 0, so the first row in view is 500001 and C500002 is in the
             // second.
             f.view->SetTopRow(500000);
             const auto* info = f.RecordOf("C500002");
             ASSERT_NE(info, nullptr);
             EXPECT_EQ(info->cell, nullptr);
             ASSERT_NE(info->fill, nullptr);
             EXPECT_EQ(info->fill->Foreground(), Spreadsheet::Color::FromRgb(0x00FFFF));
             // Neither applying the rule nor laying out the visible blanks has added a cell to the
             // sheet.
             EXPECT_EQ(f.sheet->CellCount(), 1u);
         }},
        {"a merge scrolled partly out is one record with the whole rectangle",
         [](F& f) {
             f.Put("A2", u"merged");
             f.sheet->Merge(CGridFixture::Cell("A2:B6"));
         },
         [](F& f) {
             // Row 4 becomes the first in view, so rows 2 and 3 of the merge are above the pane
             // while A4 is still visible.
             f.view->SetTopRow(3);
             const auto* info = f.RecordOf("A4");
             ASSERT_NE(info, nullptr);
             EXPECT_EQ(info->range, CGridFixture::Cell("A2:B6"));
             // The rectangle is not clipped to the pane. Text placed in it keeps its position
             // while the merge is scrolled.
             EXPECT_EQ(info->cellRect, f.view->RangeToRect(CGridFixture::Cell("A2:B6")));
             // Greater means higher up, as y grows upwards.
             EXPECT_GT(info->cellRect.top, f.view->ScrollingRows().front().pos) << "reaches above the pane";
         }},
        {"a merge over nearly the whole sheet, scrolled deep into it, is one record without cells inside",
         [](F& f) {
             f.Put("B2", u"merged");
             f.sheet->Merge(CGridFixture::Cell("B2:XFD1048575"));
         },
         [](F& f) {
             f.view->SetTopRow(500000);
             const auto* info = f.RecordOf("B500001");
             ASSERT_NE(info, nullptr);
             EXPECT_EQ(info->range, CGridFixture::Cell("B2:XFD1048575"));
             // The record leads to B2, the first cell of the merge, though it is half a million
             // rows above the view.
             ASSERT_NE(info->cell, nullptr);
             EXPECT_EQ(info->cell->Value().ToString(), u"merged");
             // Two cells in different rows and columns lead to the same record, and RecordOf has
             // checked that no second one covers either.
             EXPECT_EQ(f.RecordOf("C500002"), info) << "the range draws once";
             EXPECT_LE(f.sheet->CellCount(), 1u);
         }},
        {"the bottom-right cell's edges override the first cell's",
         [](F& f) {
             // The two corners get different styles, 1 and 3, so the record's edges tell which of
             // them it was taken from.
             f.Put("B2", 1.0).SetStyle(f.BorderFormat(1), false);
             f.Put("C3", 2.0).SetStyle(f.BorderFormat(3), false);
             f.sheet->Merge(CGridFixture::Cell("B2:C3"));
         },
         [](F& f) {
             const auto* info = f.RecordOf("B2");
             ASSERT_NE(info, nullptr);
             ASSERT_TRUE(info->bottom && info->left);
             EXPECT_EQ(info->bottom->Style(), 3);
             // The left edge is the telling one: C3 does not touch the left side of the merge, yet
             // its style is used there.
             EXPECT_EQ(info->left->Style(), 3) << "the last cell sets every edge";
         }},
        {"zeros off hide the number 0 but not the text \"0\"",
         [](F& f) {
             f.Put("A1", 0.0);
             f.Put("A2", u"0");
             auto settings = Spreadsheet::MakeShared<Spreadsheet::DataView>();
             settings->zeros = false;
             f.model->SetViewModel(settings.Get());
             f.kept.push_back(settings);
         },
         [](F& f) {
             // The record itself remains, without text, so only the number is hidden.
             ASSERT_NE(f.RecordOf("A1"), nullptr);
             EXPECT_FALSE(f.RecordOf("A1")->text);
             ASSERT_NE(f.RecordOf("A2"), nullptr);
             // What counts is the type of the value and not what it looks like, so a text "0"
             // stays.
             EXPECT_TRUE(f.RecordOf("A2")->text);
         }},
        {"a number format's section colour wins over the cell font's colour",
         [](F& f) {
             Spreadsheet::Font blue;
             blue.clr = Spreadsheet::Color::FromRgb(0xFF0000);
             Spreadsheet::Style format;
             format.SetFont(f.book->Fonts().FindOrAdd(blue));
             // Negative numbers use the second section, which names a colour; the first names
             // none. With the same style, -1234 must come out red and 1234 in the font's blue.
             format.SetNumberFormat(f.book->GetNumberFormats().Add(u"#,##0;[Red]-#,##0"));
             const std::uint16_t index = f.book->Styles().FindOrAdd(format);
             f.Put("A1", -1234.0).SetStyle(index, false);
             f.Put("A2", 1234.0).SetStyle(index, false);
         },
         [](F& f) {
             const auto* negative = f.RecordOf("A1");
             const auto* positive = f.RecordOf("A2");
             ASSERT_TRUE(negative && positive && negative->text && positive->text);
             // Stops the case before front() is called on an empty list.
             ASSERT_FALSE(negative->text->Lines().empty());
             EXPECT_EQ(negative->text->Lines().front()->colour, 0x0000FFu);
             EXPECT_EQ(positive->text->Lines().front()->colour, 0xFF0000u);
         }},
        {"a General number too wide for its column drops decimals, then takes the scientific form",
         [](F& f) {
             f.sheet->GetColumns().SetWidth(0, 0, 1000);
             f.sheet->GetColumns().SetWidth(1, 1, 800);
             // Eighteen digits and no decimals to drop, so the scientific form is all that is
             // left.
             f.Put("A1", 123456789012345678.0);
             // This one has decimals to give up, and its integer part has to stay whole.
             f.Put("B1", 1234567.891234);
         },
         [](F& f) {
             // Joins the segments of all lines into one string, as the layout may split a number.
             // A missing record or text gives an empty string, which fails the comparisons and
             // does not crash.
             const auto text = [&](const char* a1) {
                 std::u16string joined;
                 if (const auto* info = f.RecordOf(a1); info && info->text)
                     for (const auto& line : info->text->Lines())
                         for (const auto& segment : line->segments)
                             joined += segment.text;
                 return joined;
             };
             EXPECT_EQ(text("A1"), u"1.23457E+17");
             // General's "1234567.89123" rounded to the decimals that fit.
             const std::u16string decimals = text("B1");
             // A result of 0 from rfind with start 0 means that the text begins with the integer
             // part and the point.
             EXPECT_EQ(decimals.rfind(u"1234567.", 0), 0u) << Utils::ToUtf8(decimals);
             // The full form "1234567.89123" has 13 characters, so fewer means that at least one
             // decimal was dropped.
             EXPECT_LT(decimals.size(), 13u);
         }},
        {"a long text left of the view that runs into it is drawn",
         [](F& f) { f.Put("A1", u"A long text that runs on over several empty cells to the right"); },
         [](F& f) {
             // Column B becomes the first in view, which puts A1 itself out of sight.
             f.view->SetLeftColumn(1);
             const auto* info = f.RecordOf("A1");
             ASSERT_NE(info, nullptr);
             // The text ends to the right of the row headers, so part of it is visible and the
             // record is needed although its cell is not.
             EXPECT_GT(info->textRect.right, f.view->RowHeaderWidth());
         }},
        {"a hyperlink on an empty cell covers the cell rectangle",
         [](F& f) {
             // Row 2 and column 2 from 0 are C3. The cell is created without a value, so there is
             // no text whose extent the link could take.
             Spreadsheet::Cell* cell = f.sheet->GetCell(2, 2, true);
             f.sheet->GetHyperlinks().Add(Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(cell));
         },
         [](F& f) {
             ASSERT_EQ(f.view->HyperlinkAreas().size(), 1u);
             EXPECT_EQ(f.view->HyperlinkAreas()[0]->rect, f.view->RangeToRect(CGridFixture::Cell("C3")));
         }},
        {"rich text lines up with its cell's alignment and takes the cell font's colour",
         [](F& f) {
             f.PutRich("B2", Spreadsheet::Alignment::Right);
             f.PutRich("B4", Spreadsheet::Alignment::Center);
             f.PutRich("B6", Spreadsheet::Alignment::Left);
             f.PutRich("B8", Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Top);
             f.PutRich("B10", Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Middle);
             // Counted from 0 these are rows 6, 8 and 10, those of B6, B8 and B10. They need spare
             // height, or top, middle and bottom would nearly coincide.
             for (const std::int32_t row : {5, 7, 9})
                 f.sheet->GetRows().SetHeight(row, row, 600);
         },
         [](F& f) {
             const auto* right = f.RecordOf("B2");
             const auto* centre = f.RecordOf("B4");
             const auto* left = f.RecordOf("B6");
             ASSERT_TRUE(right && centre && left);
             ASSERT_TRUE(right->richText && centre->richText && left->richText);
             // Text keeps 40 units clear of the cell's edge on the side it is aligned to, and the
             // left-aligned cell mirrors this.
             EXPECT_EQ(right->textRect.right, right->cellRect.right - 40);
             EXPECT_EQ(left->textRect.left, left->cellRect.left + 40);
             // The two gaps may differ by 1 when the space left over is odd. The next check makes
             // sure that there is a gap beyond the margin, so the text has not just filled the
             // cell.
             EXPECT_NEAR(centre->textRect.left - centre->cellRect.left, centre->cellRect.right - centre->textRect.right, 1);
             EXPECT_GT(centre->textRect.left, centre->cellRect.left + 40);
             // In a tall row the text rectangle is the line, where the cell's
             // vertical alignment puts plain text: at the bottom unless the
             // format says otherwise, at the top, or in the middle.
             const auto* top = f.RecordOf("B8");
             const auto* middle = f.RecordOf("B10");
             ASSERT_TRUE(top && middle && top->richText && middle->richText);
             EXPECT_NEAR(left->textRect.bottom, left->cellRect.bottom, 2);
             EXPECT_GT(left->textRect.top, left->cellRect.bottom + 100) << "one line, not the row's height";
             EXPECT_NEAR(top->textRect.top, top->cellRect.top, 2);
             // The gap above the line equals the gap below it, within rounding. The check after it
             // rules out a line that fills the row or sits at its top.
             EXPECT_NEAR(middle->cellRect.top - middle->textRect.top, middle->textRect.bottom - middle->cellRect.bottom,
                         2);
             EXPECT_LT(middle->textRect.top, middle->cellRect.top - 100) << "centred, not at the top";
             const auto& runs = left->richText->GetLines()->front();
             ASSERT_EQ(runs.size(), 2u);
             // The first run has no colour of its own and takes the red of the cell's font, while
             // the second keeps its green.
             EXPECT_EQ(runs[0]->format.textColour, 0x0000FFu);
             EXPECT_EQ(runs[1]->format.textColour, 0x00FF00u);
         }},
        {"rich text wider than its cell runs left only over empty cells",
         [](F& f) {
             // Column C is made narrower than the text, so every rich text in it has to run over
             // or be cut.
             f.sheet->GetColumns().SetWidth(2, 2, 200);
             f.PutRich("C2", Spreadsheet::Alignment::Right);
             f.PutRich("C4", Spreadsheet::Alignment::Right);
             // The filled neighbour is the only difference between C4 and C2, where B2 is empty.
             f.Put("B4", u"x");
             f.PutRich("C6", Spreadsheet::Alignment::Center);
         },
         [](F& f) {
             const auto* open = f.RecordOf("C2");
             const auto* blocked = f.RecordOf("C4");
             const auto* centre = f.RecordOf("C6");
             ASSERT_TRUE(open && blocked && centre);
             // Makes sure that the text really is wider than the column; otherwise nothing below
             // would be put to the test.
             ASSERT_GT(open->textRect.right - open->textRect.left, 200);
             EXPECT_EQ(open->textRect.right, open->cellRect.right - 40);
             EXPECT_LT(open->textRect.left, open->cellRect.left);
             // With B4 filled, the rectangle stops at the cell's left margin, while its right end
             // stays where it is for C2.
             EXPECT_GE(blocked->textRect.left, blocked->cellRect.left + 40);
             EXPECT_EQ(blocked->textRect.right, blocked->cellRect.right - 40);
             EXPECT_LT(centre->textRect.left, centre->cellRect.left);
             // Centred text sticks out equally on both sides, within rounding, since B6 and D6 are
             // both empty.
             EXPECT_NEAR(centre->cellRect.left - centre->textRect.left, centre->textRect.right - centre->cellRect.right, 1);
         }},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new book and view, so the formats, merges and scrolling of one cannot
        // reach the next.
        F f;
        c.setup(f);
        f.Show();
        // A failed ASSERT inside a check returns from that function only. The loop goes on with
        // the remaining cases, and the trace names the one that failed.
        c.check(f);
    }
}
