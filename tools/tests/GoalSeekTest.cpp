// Goal seek on a started book of the workbook layer.

#include "tools/GoalSeek.h"

#include "workbook/Factory.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "vba/objects/GoalSeek.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh application, a started book and one sheet. Seek sets up A1 and B1 and
// runs the search; Changing and Target then read the two cells back.
class GoalSeekBook : public ::testing::Test {
protected:
    GoalSeekBook() : app(new Spreadsheet::Application)
    {
        Spreadsheet::Application::SetInstance(app);
        // The installed instance keeps the application alive from here on; app holds no reference
        // of its own.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        auto created = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), 0));
        created->SetName(u"Sheet1");
        book->GetSheets().Add(created.Get());
        // created drops its reference when the constructor ends, so the sheet lives on through the
        // book's collection.
        sheet = created.Get();
        book->StartEmpty();
    }
    ~GoalSeekBook() override
    {
        // Members are destroyed only after this body, so without this line the book would outlive
        // the installed application.
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    Spreadsheet::Cell* At(std::int32_t row, std::int32_t column) { return sheet->GetCell(row, column, true); }
    // B1 holds the formula over A1, which holds the start value.
    bool Seek(const std::u16string& formula, double start, double goal)
    {
        At(0, 0)->SetValue(start);
        At(0, 1)->SetFormula(formula);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        return Tools::GoalSeek(book.Get(), At(0, 0), At(0, 1), goal, 0.0001);
    }
    double Changing() { return At(0, 0)->Value().ToDouble(); }
    double Target() { return At(0, 1)->Value().ToDouble(); }

    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::Datasheet* sheet = nullptr;
};

TEST_F(GoalSeekBook, FindsTheValueOfARisingTarget)
{
    ASSERT_TRUE(Seek(u"=A1*2", 1, 10));
    EXPECT_NEAR(Changing(), 5, 0.0001);
    EXPECT_NEAR(Target(), 10, 0.0001);

    // A square root's goal lies deep inside the first bracket that holds it.
    ASSERT_TRUE(Seek(u"=A1*A1*A1", 1, 2));
    // Near the root the cube rises about 4.8 times as fast as A1, so a target within 0.0001 of 2
    // puts A1 within about 0.00002.
    EXPECT_NEAR(Target(), 2, 0.0001);
    EXPECT_NEAR(Changing(), 1.259921, 0.0001);
}

TEST_F(GoalSeekBook, AGoalMetByZeroLeavesZero)
{
    ASSERT_TRUE(Seek(u"=A1+7", 3, 7));
    // Compared exactly, not with a tolerance: the cell must hold the number 0 itself, neither the
    // start value 3 nor something close to zero.
    EXPECT_EQ(At(0, 0)->Value(), _st_variant(0.0));
}

TEST_F(GoalSeekBook, FailuresGiveTheOldValueBack)
{
    struct Case {
        const char16_t* formula;
        double goal;
    };
    const Case cases[] = {
        {u"=42", 10},       // does not read the changing cell
        {u"=-A1", 3},       // falls: never bracketed
        {u"=A1*2", 1e13},   // beyond the widest bracket
        {u"=\"text\"", 1},  // no number at all
    };
    // One book serves all the cases. Seek writes 4 into A1 each time, so no case depends on what
    // the one before left there.
    for (const Case& c : cases) {
        EXPECT_FALSE(Seek(c.formula, 4, c.goal)) << Utils::ToUtf8(c.formula);
        EXPECT_EQ(At(0, 0)->Value(), _st_variant(4.0)) << Utils::ToUtf8(c.formula);
    }
    EXPECT_EQ(Target(), 0) << "the target reads the old value again";
}

TEST_F(GoalSeekBook, TheBooksSwitchesComeBack)
{
    // Held by reference, so the check after the seeks reads the live setting against the mode
    // copied before them.
    auto& calculation = book->GetCalculationProperties();
    const std::int32_t mode = calculation.Calculation();
    app->SetEnableEvents(true);
    app->SetScreenUpdating(true);
    // One seek fails and one succeeds, so both ways out have to restore the switches.
    Seek(u"=-A1", 1, 3);
    Seek(u"=A1*2", 1, 10);
    EXPECT_EQ(calculation.Calculation(), mode);
    EXPECT_TRUE(app->EnableEvents());
    EXPECT_TRUE(app->ScreenUpdating());
}

TEST_F(GoalSeekBook, MissingPiecesFailAtOnce)
{
    Spreadsheet::Cell* cell = At(0, 0);
    EXPECT_FALSE(Tools::GoalSeek(nullptr, cell, cell, 1, 0.0001));
    EXPECT_FALSE(Tools::GoalSeek(book.Get(), nullptr, cell, 1, 0.0001));
    EXPECT_FALSE(Tools::GoalSeek(book.Get(), cell, nullptr, 1, 0.0001));
    // By address: a cell that does not exist, a sheet that does not exist.
    EXPECT_FALSE(Tools::GoalSeekAt(*book, _st_address(0, {5, 5}), 1, _st_address(0, {0, 0}), 0.0001));
    EXPECT_FALSE(Tools::GoalSeekAt(*book, _st_address(0, {0, 0}), 1, _st_address(7, {0, 0}), 0.0001));
}

TEST_F(GoalSeekBook, InstallingGivesVbaTheSeek)
{
    Tools::InstallGoalSeek();
    ASSERT_TRUE(VBE::InstalledGoalSeeker());
    At(0, 0)->SetValue(1.0);
    At(0, 1)->SetFormula(u"=A1*2");
    // The order here is target, goal, changing cell, while GoalSeek takes the changing cell first.
    EXPECT_TRUE(VBE::InstalledGoalSeeker()(*book, _st_address(0, {0, 1}), 10, _st_address(0, {0, 0}), 0.0001));
    EXPECT_NEAR(Changing(), 5, 0.0001);
    // The fixture's destructor does not remove the seeker; left installed, it would carry over
    // into later tests of the same process.
    Tools::UninstallGoalSeek();
    EXPECT_FALSE(VBE::InstalledGoalSeeker());
}

} // namespace
