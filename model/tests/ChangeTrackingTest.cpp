// Edits anywhere in the model reach the book's modified state under a real
// application, as a user meets them: nothing here switches tracking on by hand.

#include "BookTestSupport.h"
#include "model/Anchors.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/Hyperlink.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Rows.h"
#include "model/ValidationRules.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
#include "model/Style.h"
#include "model/vba/Buttons.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Project.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

class ChangeTrackingFixture : public ::testing::Test, public ApplicationFixture {
protected:
    ChangeTrackingFixture() : book(app->AddBook()), sheet(static_cast<Datasheet*>(book->GetSheets().Item(0u))) {}

    Book* book;
    Datasheet* sheet;
};

TEST_F(ChangeTrackingFixture, NewBookIsUnmodifiedAndClosesWithoutAsking)
{
    EXPECT_FALSE(book->IsModified());
    EXPECT_TRUE(book->Close());
    EXPECT_TRUE(app->prompts.empty()) << "an untouched book has nothing to save";
}

TEST_F(ChangeTrackingFixture, EditsMarkTheBookModified)
{
    auto shape = MakeShared<Shapes::Text>();
    sheet->GetShapes().Add(shape);
    auto form = SharedPtr<Vba::Form>::Adopt(new Vba::Form);
    auto button = SharedPtr<Vba::Controls::Button>::Adopt(new Vba::Controls::Button);
    form->Insert(button);
    book->GetProject().Forms().Insert(form);
    Expression* expression = book->GetExpressions().Item(book->GetExpressions().Add()).Get();
    // A second sheet, so hiding the first leaves one shown.
    auto other = SharedPtr<Datasheet>::Adopt(
        app->GetFactory().CreateDatasheet(book, book->GetSheets().NextFreeIndex()));
    other->SetName(u"Other");
    book->GetSheets().Add(other.Get());

    const std::pair<const char*, std::function<void()>> edits[] = {
        {"shape fill", [&] { shape->GetStyle().SetFill(MakeShared<Shapes::Style::FillSolid>(Color::FromRgb(0xFF))); }},
        {"form control", [&] { button->SetTag(u"changed"); }},
        {"row moved", [&] {
             sheet->GetCell(5, 0, true);
             sheet->GetRows().InsertRange(0, 1);
         }},
        {"expression", [&] { expression->SetFormula(u"=A1+1"); }},
        {"sheet renamed", [&] { sheet->SetName(u"Renamed"); }},
        {"sheet hidden", [&] { sheet->SetVisibility(1); }},
        {"sheet shown", [&] { sheet->SetVisibility(0); }},
        {"name added", [&] {
             auto name = SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(7));
             name->SetName(u"Added");
             book->GetNames().Add(name);
         }},
        {"name removed", [&] { book->GetNames().Remove(7); }},
        {"row height", [&] { sheet->GetRows().SetHeight(2, 4, 600); }},
        {"column width", [&] { sheet->GetColumns().SetWidth(1, 1, 5000); }},
        {"page settings", [&] {
             Print::PageSettings settings = sheet->GetPageSettings();
             settings.orientation = 1 - settings.orientation;
             sheet->SetPageSettings(settings);
         }},
        {"page setup", [&] { sheet->GetPageSetup().SetRowBreaks({4}); }},
        {"comment attached", [&] { sheet->AttachComment(*sheet->GetCell(1, 1, true), MakeShared<Comment>()); }},
        {"comment detached", [&] { sheet->DetachComment(*sheet->GetCell(1, 1, true)); }},
        {"hyperlink added", [&] {
             sheet->GetHyperlinks().Add(SharedPtr<Hyperlink>::Adopt(
                 app->GetFactory().CreateHyperlink(sheet->GetCell(2, 2, true))));
         }},
        {"hyperlink removed", [&] { sheet->GetHyperlinks().Remove(sheet->GetCell(2, 2, true)); }},
        {"validation added", [&] {
             auto rule = SharedPtr<Validation::Rule>::Adopt(app->GetFactory().CreateValidationRule(1));
             rule->SetRanges({_st_range::FromText("D4")});
             sheet->GetValidationRules().Add(rule);
         }},
        {"validation cleared", [&] { sheet->GetValidationRules().Clear(); }},
        {"conditional format added", [&] {
             auto item = SharedPtr<ConditionalFormatting::Item>::Adopt(app->GetFactory().CreateItem());
             item->Ranges().push_back(_st_range::FromText("E5"));
             sheet->GetConditionalFormats().Add(item);
         }},
        {"conditional format removed", [&] {
             sheet->GetConditionalFormats().RemoveAt(sheet->GetConditionalFormats().Count() - 1);
         }},
        {"shape moved", [&] { shape->SetAnchor(MakeShared<Anchors::OneCell>(3, 0, 3, 0)); }},
        {"shape added", [&] { sheet->GetShapes().Add(MakeShared<Shapes::Text>()); }},
        {"shape removed", [&] { sheet->GetShapes().RemoveAt(sheet->GetShapes().Count() - 1); }},
        {"shape hidden", [&] { shape->SetVisible(false); }},
        {"shape shown", [&] { shape->SetVisible(true); }},
        {"page zoom", [&] { sheet->GetPageSetup().SetScale(55); }},
        {"page order", [&] { sheet->GetPageSetup().SetOrder(PageSetup::OverThenDown); }},
        {"page fit tall", [&] { sheet->GetPageSetup().SetFitToPagesTall(2); }},
        {"page fit wide", [&] { sheet->GetPageSetup().SetFitToPagesWide(3); }},
        {"page fit", [&] { sheet->GetPageSetup().SetFitToPage(true); }},
        {"column breaks", [&] { sheet->GetPageSetup().SetColumnBreaks({2}); }},
        {"sheet protected", [&] {
             auto options = MakeShared<Protection::OptionsDatasheet>();
             options->SetFlag(Protection::On, true);
             sheet->SetProtection(options);
         }},
        {"protection allows sorting", [&] { sheet->GetProtection().SetFlag(Protection::Sorting, true); }},
        {"protection password", [&] { sheet->GetProtection().SetPasswordHash(0xCE4A); }},
        {"sheet unprotected", [&] { sheet->GetProtection().SetFlag(Protection::On, false); }},
    };
    for (const auto& [what, edit] : edits) {
        book->SetModified(false, true);
        ASSERT_FALSE(book->IsModified()) << what;
        edit();
        EXPECT_TRUE(book->IsModified()) << what;
    }

    app->answer = Application::AnswerCancel;
    EXPECT_FALSE(book->Close()) << "closing asks, and cancelling keeps the book";
    EXPECT_EQ(app->prompts.size(), 1u);
}

// A view's own aid drawn over the sheet (a validation prompt, a list's
// button) names the sheet as its owner but is none of its shapes: moving it
// with the active cell, showing and hiding it leave the book saved, so a
// close asks nothing for a book only looked at.
TEST_F(ChangeTrackingFixture, AShapeTheSheetDoesNotKeepLeavesTheBookSaved)
{
    auto aid = MakeShared<Shapes::Text>();
    aid->SetOwner(sheet);
    book->SetModified(false, true);
    aid->SetAnchor(MakeShared<Anchors::OneCell>(3, 100, 2, 100));
    aid->SetVisible(false);
    aid->SetVisible(true);
    aid->SetAnchor(MakeShared<Anchors::OneCell>(4, 100, 2, 100));
    EXPECT_FALSE(book->IsModified());
    aid->SetOwner(nullptr);
    EXPECT_TRUE(book->Close());
    EXPECT_TRUE(app->prompts.empty());
}

// A deep clear unmarks every cell and row, wherever the grid keeps them:
// the grid is keyed by the order rows and columns were first used, so the
// cells fill more than one band of rows and of columns. A later edit of any
// of them marks the book again.
TEST_F(ChangeTrackingFixture, DeepClearReachesEveryCellAndRow)
{
    constexpr int32_t kRows = 8300, kColumns = 600;
    for (int32_t row = 0; row < kRows; ++row)
        sheet->GetCell(row, 0, true)->SetValue(_st_variant(1.0));
    for (int32_t column = 1; column < kColumns; ++column)
        sheet->GetCell(kRows - 1, column, true)->SetValue(_st_variant(1.0));
    book->SetModified(false, true);
    EXPECT_FALSE(book->IsModified());
    int cells = 0, marked = 0;
    sheet->ForEachCell([&](const Cell& cell) {
        ++cells;
        marked += cell.IsModified() || cell.GetRow()->IsModified();
    });
    EXPECT_EQ(cells, kRows + kColumns - 1);
    EXPECT_EQ(marked, 0);
    sheet->FindCell(kRows - 1, kColumns - 1)->SetValue(_st_variant(2.0));
    EXPECT_TRUE(sheet->FindCell(kRows - 1, kColumns - 1)->IsModified());
    EXPECT_TRUE(book->IsModified());
}

// A sheet cleared on its own while the book stays marked: an edit in a row
// of the sheet, one made before or a new one, marks the sheet again, though
// the book has its mark already.
TEST_F(ChangeTrackingFixture, EditsMarkTheirSheetWhileTheBookIsMarked)
{
    sheet->GetCell(0, 0, true)->SetValue(_st_variant(1.0));
    for (const int32_t row : {0, 7}) {
        sheet->MarkModified(false);
        ASSERT_TRUE(book->IsModified());
        ASSERT_FALSE(sheet->Modified());
        sheet->GetCell(row, 1, true)->SetValue(_st_variant(double(row + 2)));
        EXPECT_TRUE(sheet->Modified()) << "row " << row;
        EXPECT_TRUE(sheet->FindRow(row)->IsModified()) << "row " << row;
    }
}

// A cell loaded in one step ends as one given its format and then its value:
// the same marks on the cell, its row, the sheet and the book, the same
// format usage and counts. A shallow clear of the book leaves the row and
// sheet marked: a loaded cell must still mark the book again then.
TEST_F(ChangeTrackingFixture, LoadedCellsEndAsFormattedAndFilledOnes)
{
    Book* loaded = app->AddBook();
    auto* loadedSheet = static_cast<Datasheet*>(loaded->GetSheets().Item(0u));
    for (Book* target : {book, loaded})
        while (target->Styles().Count() < 3)
            target->Styles().Add();
    struct Step {
        const char* what;
        int32_t row;
        int32_t column;
        uint16_t style;
        _st_variant value;
        bool shallowClearFirst;
        bool bookMarked;
    };
    const Step steps[] = {
        {"first cell", 0, 0, 1, _st_variant(1.5), false, true},
        {"same row", 0, 1, 2, _st_variant(u"text"), false, true},
        {"format only", 1, 0, 2, _st_variant(), false, true},
        {"value only", 1, 1, Cell::NoIndex, _st_variant(true), false, true},
        {"new cell in a marked row after a shallow clear", 0, 2, 1, _st_variant(2.0), true, true},
        {"new format only in a marked row after a shallow clear", 0, 3, 1, _st_variant(), true, true},
        {"loaded cell changed after a shallow clear", 0, 0, 2, _st_variant(u"other"), true, true},
        {"no change", 0, 0, 2, _st_variant(u"other"), true, false},
    };
    book->SetModified(false, true);
    loaded->SetModified(false, true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.shallowClearFirst) {
            book->SetModified(false, false);
            loaded->SetModified(false, false);
        }
        Cell* given = sheet->GetCell(step.row, step.column, true);
        given->SetStyle(step.style, false);
        given->SetValue(step.value);
        Cell* placed = loadedSheet->GetCell(step.row, step.column, true);
        placed->Load(step.style, step.value);

        EXPECT_EQ(placed->Value(), given->Value());
        EXPECT_EQ(placed->StyleIndex(), given->StyleIndex());
        EXPECT_EQ(placed->IsModified(), given->IsModified());
        EXPECT_EQ(placed->GetRow()->IsModified(), given->GetRow()->IsModified());
        EXPECT_EQ(placed->GetRow()->NonEmptyCells(), given->GetRow()->NonEmptyCells());
        EXPECT_EQ(placed->GetColumn()->NonEmptyCells(), given->GetColumn()->NonEmptyCells());
        EXPECT_EQ(loadedSheet->Modified(), sheet->Modified());
        EXPECT_EQ(loaded->IsModified(), book->IsModified());
        EXPECT_EQ(loaded->IsModified(), step.bookMarked);
        for (uint16_t style = 0; style < 3; ++style)
            EXPECT_EQ(loaded->Styles().Item(style)->usage.Count(), book->Styles().Item(style)->usage.Count());
    }
}

} // namespace
