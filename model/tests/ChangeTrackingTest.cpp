// Edits anywhere in the model reach the book's modified state under a real
// application, as a user meets them: nothing here switches tracking on by hand.

#include "BookTestSupport.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Sheets.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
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

    const std::pair<const char*, std::function<void()>> edits[] = {
        {"shape fill", [&] { shape->GetStyle().SetFill(MakeShared<Shapes::Style::FillSolid>(Color::FromRgb(0xFF))); }},
        {"form control", [&] { button->SetTag(u"changed"); }},
        {"row moved", [&] {
             sheet->GetCell(5, 0, true);
             sheet->GetRows().InsertRange(0, 1);
         }},
        {"expression", [&] { expression->SetFormula(u"=A1+1"); }},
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

} // namespace
