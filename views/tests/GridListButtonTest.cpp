// The list validation's drop-down button beside the active cell.

#include "GridTestSupport.h"

#include "views/CellLinkFactory.h"

#include "model/Cell.h"
#include "model/Shape.h"
#include "model/vba/ListModel.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"

namespace {

// Checks the two shapes that list validation places by the active cell: the drop-down button and
// the input message box. The button tests add a list rule to the sheet and click cells, so the
// button follows the active cell; the message test hands its rules straight to the view. Each
// shape is read back through the view for its place, size and visibility, and CollectChildren must
// list it only while it shows.
class GridListButton : public ::testing::Test, public grid_test::CGridFixture {
protected:
    // The rule receives its values, owner, sheet index and range before it joins the sheet's
    // rules. The order of the values matters: "one" is index 0 and "two" is index 1.
    void AddListRule(const _st_range& range)
    {
        auto rule = Spreadsheet::MakeShared<Spreadsheet::Validation::RuleList>();
        rule->Values().Insert(_st_variant(u"one"));
        rule->Values().Insert(_st_variant(u"two"));
        rule->SetOwner(sheet.Get());
        rule->SetSheetIndex(sheet->SheetIndex());
        rule->SetRanges({range});
        sheet->GetValidationRules().Add(rule);
    }
    void Click(const char* a1)
    {
        window.LButtonDown(Middle(Cell(a1)));
        window.LButtonUp(Middle(Cell(a1)));
    }
};

} // namespace

TEST_F(GridListButton, StandsRightOfTheMergedActiveCellFlushWithItsBottomAndKeepsItsScreenSize)
{
    AddListRule(Cell("B2:C3"));
    sheet->Merge(Cell("B2:C3"));
    VirtualControls::CDatasheetView& grid = Show();
    EXPECT_EQ(grid.ListButton(), nullptr) << "A1 has no list";

    const int s = Utils::PixelsToHiEnglishX(18);
    struct Case {
        double zoom;
        int onScreen;
    };
    // The button keeps its size s at 200% instead of doubling, but at 50% it is halved. It shrinks
    // with the zoom and does not grow past its normal size.
    for (const Case& c : {Case{1.0, s}, Case{2.0, s}, Case{0.5, s / 2}}) {
        model->SetZoom(c.zoom);
        // Going to A1 and back makes B2 active afresh under the new zoom before the button is
        // measured.
        Click("A1");
        Click("B2");
        Spreadsheet::Shapes::Shape* button = grid.ListButton();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->Visible());
        const CRect merged = grid.RangeToRect(Cell("B2:C3"));
        const CRect r = grid.GetShapeRect(button);
        EXPECT_NEAR(r.left, merged.right, 1) << c.zoom;
        EXPECT_NEAR(r.bottom, merged.bottom, 2) << c.zoom;
        EXPECT_NEAR(r.right - r.left, c.onScreen, 2) << c.zoom;
        // It is shown as a child view.
        std::vector<Spreadsheet::Shapes::Shape*> children;
        grid.CollectChildren(children);
        EXPECT_EQ(children, (std::vector<Spreadsheet::Shapes::Shape*>{button})) << c.zoom;
    }

    // Another cell: the button hides and leaves the children.
    EXPECT_EQ(grid.ListButton()->ControlSource(), u"'Sheet1'!$B$2");
    Click("E5");
    // The button still exists once it has been used and is only hidden, unlike the null pointer
    // before any list cell was active.
    EXPECT_FALSE(grid.ListButton()->Visible());
    std::vector<Spreadsheet::Shapes::Shape*> children;
    grid.CollectChildren(children);
    EXPECT_TRUE(children.empty());
}

TEST_F(GridListButton, AChoiceFromTheListWritesTheActiveCell)
{
    // The factory must be in place before the click on B3, since the cast below relies on the
    // concrete control type of the button.
    app->SetFactory(Spreadsheet::MakeShared<SpreadsheetControls::CFactory<WbLib::CFactory>>());
    AddListRule(Cell("B2:B4"));
    Show();
    Click("B3");
    auto* button = dynamic_cast<SpreadsheetControls::CControlSource<
        SpreadsheetControls::CRowSource<Spreadsheet::Shapes::DataSelection>>*>(view->ListButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->LinkedCell(), _st_address(0, Cell("B3").first));
    // Choosing index 1 writes "two" through the linked cell, B3, which is row 2, column 1.
    button->Rows()->SetListIndex(1);
    Spreadsheet::Cell* cell = sheet->FindCell(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Value(), _st_variant(u"two"));
}

TEST_F(GridListButton, TheInputMessageShowsBelowTheActiveCellAsBigAsItsText)
{
    struct Case {
        const char16_t* title;
        const char16_t* message;
        std::uint8_t enabled;
        bool shown;
    };
    // The box shows when the prompt is enabled and has a title or a message; one of the two is
    // enough. The shown cases run first, so the later ones must hide a box that is already up.
    const Case cases[] = {
        {u"Title", u"A message", 1, true},
        {u"Title", u"", 1, true},
        {u"", u"A message", 1, true},
        {u"", u"", 1, false},
        {u"Title", u"A message", 0, false},
    };
    VirtualControls::CDatasheetView& grid = Show();
    for (const Case& c : cases) {
        auto rule = Spreadsheet::MakeShared<Spreadsheet::Validation::RuleList>();
        Spreadsheet::Validation::Prompt prompt;
        prompt.title = c.title;
        prompt.text = c.message;
        prompt.enabled = c.enabled;
        rule->SetPrompt(prompt);
        Click("B2");
        grid.UpdateInputMessage(rule.Get());
        Spreadsheet::Shapes::Shape* box = grid.InputMessage();
        // The pointer is tested first, so a box that does not exist counts as not shown.
        EXPECT_EQ(box && box->Visible(), c.shown) << c.shown;
        if (!c.shown)
            continue;
        const CRect below = grid.RangeToRect(Cell("B3"));
        const CRect r = grid.GetShapeRect(box);
        // The box is offset 100 units right and 100 down from B3's top left corner; down is a
        // subtraction because y grows upward.
        EXPECT_EQ(r.left, below.left + 100);
        EXPECT_EQ(r.top, below.top - 100);
        EXPECT_GT(r.right - r.left, 120);
        EXPECT_GT(r.top - r.bottom, 120);
        std::vector<Spreadsheet::Shapes::Shape*> children;
        grid.CollectChildren(children);
        // B2 has no list rule on the sheet here, so the box is the only child and no button joins
        // it.
        EXPECT_EQ(children, (std::vector<Spreadsheet::Shapes::Shape*>{box}));
    }
    // Passing no rule hides the box but keeps the shape, so it can still be asked for its
    // visibility.
    grid.UpdateInputMessage(nullptr);
    EXPECT_FALSE(grid.InputMessage()->Visible());
}
