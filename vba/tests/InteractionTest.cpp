// The built-ins that talk to the application and reach the open workbook:
// the application double scripts its answers and records what it was asked;
// the workbook is a model book of two sheets with a window, and the host
// double records the range and sheet objects it is asked to make.

#include "EngineFixture.h"

#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <functional>

namespace VbaInteractionTest {

// A form double: records the members called on it.
class CFormDouble : public VbaTest::CTestObject {
public:
    // The name is recorded before it is judged, so refused members show up in the list too. Hide
    // is the one member that answers true; the result argument is left untouched.
    bool Invoke(const std::u16string& name, const VBE::CArguments&, _st_variant&) override
    {
        calls.push_back(name);
        return name == u"Hide";
    }
    std::vector<std::u16string> calls;
};

// Sets no error handler of its own: unless the body does, the first failing statement ends the
// macro and the lines after it do not run.
std::string Main(const std::string& body)
{
    return "Sub Main()\n" + body + "\nEnd Sub\n";
}

// Runs the body with errors resumed, then logs Err.
std::string Resumed(const std::string& body)
{
    // A failing statement is skipped and the last line logs what it left in Err. A body that
    // raises nothing logs 0 and an empty description, which reads "0 " with the blank between the
    // two values.
    return Main("On Error Resume Next\n" + body + "\nOut.Log Err.Number, Err.Description");
}

TEST(VbaInteraction, MessageAndInputBoxesRunAndDoEvents)
{
    // Neither the bare Run nor the one with an empty name reaches the application: its list of
    // runs holds just the first call. Main has no handler, so a single error 95 ends it.
    VbaTest::CEngineFixture fixture({{"Module1", Main("Out.Log MsgBox(\"Hi\", 4 + 32, \"T\")\n"
                                                      "Out.Log InputBox(\"Name?\", \"Ask\")\nDoEvents\n"
                                                      "Run \"Other\", 1, 2\nRun\nRun \"\"")}});
    // The answers have to be scripted before the run, since the macro logs them as the results of
    // MsgBox and InputBox.
    fixture.application->msgBoxAnswer = 6;
    fixture.application->inputAnswer = u"Ann";
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "6\nAnn\n! 95 Run: Invalid argument\n");
    // Message and input boxes share one list in call order. The assertion guards the indexing
    // below, which would otherwise read past the end.
    ASSERT_EQ(fixture.application->boxes.size(), 2u);
    const auto& box = fixture.application->boxes[0];
    EXPECT_EQ(box.prompt, u"Hi");
    // The macro adds 4 + 32 before the call, so the application sees the single number 36.
    EXPECT_EQ(box.flags, 36);
    EXPECT_EQ(box.title, u"T");
    EXPECT_EQ(fixture.application->boxes[1].prompt, u"Name?");
    EXPECT_EQ(fixture.application->boxes[1].title, u"Ask");
    EXPECT_EQ(fixture.application->doEvents, 1);
    EXPECT_EQ(fixture.application->runs, std::vector<std::u16string>{u"Other/0"});
}

TEST(VbaInteraction, ObjectsAndForms)
{
    // The first row makes two objects of one type, with and without the "new:" prefix, and checks
    // that they are distinct. An empty class name and a class that cannot be made fail with
    // different texts. Unload refuses a number, while Load with a number and Unload without an
    // argument pass without an error.
    const struct {
        const char* body;
        const char* output;
    } cases[] = {
        {"Set a = CreateObject(\"new:Collection\")\nSet b = CreateObject(\"Collection\")\n"
         "Out.Log TypeName(a) = TypeName(b), a Is b",
         "True False\n0 \n"},
        {"Set a = CreateObject(\"\")", "95 CreateObject: Invalid class\n"},
        {"Set a = CreateObject(\"Scripting.Dictionary\")", "95 CreateObject: Object was not created\n"},
        {"Unload 5", "95 Unload: Object expected\n"},
        {"Load 5\nUnload", "0 \n"},
    };
    for (const auto& c : cases) {
        // A fresh engine fixture for each row keeps variables, logged lines and Err of one row out
        // of the next.
        VbaTest::CEngineFixture fixture({{"Module1", Resumed(c.body)}});
        fixture.Run("Main");
        EXPECT_EQ(fixture.Output(), c.output) << c.body;
    }

    // The test keeps its own pointer to the form beside the one in the host's globals, so it can
    // read the recorded calls after the run. The global is listed in upper case, yet the macro's
    // UserForm1 finds it.
    auto form = Spreadsheet::SharedPtr<CFormDouble>::Adopt(new CFormDouble);
    VbaTest::CEngineFixture fixture({{"Module1", Main("Unload UserForm1")}},
                                    [&](VbaTest::CTestHost& host) { host.globals.push_back({u"USERFORM1", form}); });
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "");
    EXPECT_EQ(form->calls, std::vector<std::u16string>{u"Hide"});
}

// A layered model book of two worksheets with a window on the first, active
// in the application.
class VbaWorkbookObjects : public ::testing::Test {
protected:
    // Builds a new book, runs Main on it and returns the output. The order matters: the factory
    // must be set before it makes the book, the sheets are added before Load, and the book must be
    // active before the macro asks for cells. What the tests inspect is copied into members,
    // because the fixture is destroyed on return.
    std::string Run(const std::string& source)
    {
        VbaTest::CEngineFixture fixture({{"Module1", source}});
        fixture.application->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        model = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(fixture.application->GetFactory().CreateBook());
        for (std::uint32_t index = 0; index < 2; ++index) {
            auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
                fixture.application->GetFactory().CreateDatasheet(model.Get(), index));
            sheet->SetName(index == 0 ? u"First" : u"Second");
            model->GetSheets().Add(sheet.Get());
        }
        model->Load();
        if (fill)
            fill(*model);
        fixture.application->SetActiveBook(model.Get());
        fixture.Run("Main");
        // Shared pointers keep the range doubles alive past the fixture. Each further call of Run
        // replaces these lists and the model, so checks must come before the next run.
        ranges = fixture.host.ranges;
        values = fixture.host.out->values;
        const std::string output = fixture.Output();
        fixture.application->SetActiveBook(nullptr);
        return output;
    }

    // Runs on the loaded book before the code.
    std::function<void(Spreadsheet::Book&)> fill;
    Spreadsheet::SharedPtr<Spreadsheet::Book> model;
    std::vector<Spreadsheet::SharedPtr<VbaTest::CTestRange>> ranges;
    std::vector<_st_variant> values;
};

TEST_F(VbaWorkbookObjects, CellsAndRangesAskTheHost)
{
    using Kind = VBE::CHost::RangeKind;
    // Cells with one argument gives Empty and makes no range, so the seven records are Cells(2,
    // 3), r, s, u, x, y and z in that order.
    EXPECT_EQ(Run(Main("Out.Log IsEmpty(Cells(1)), IsObject(Cells(2, 3))\n"
                       "Set r = Range(\"A1:B2,D4\")\nSet s = Range(\"B2\", \"C5\")\nSet u = Union(r, s)\n"
                       "Set x = Rows()\nSet y = Columns(2)\nSet z = Rows(\"3:4\")")),
              "True True\n");
    ASSERT_EQ(ranges.size(), 7u);
    const std::uint16_t first = model->GetSheets().Item(std::uint32_t{0})->SheetIndex();
    EXPECT_EQ(ranges[0]->areas.sheet, first);
    EXPECT_EQ(ranges[0]->areas.book, model.Get());
    // Macro positions count from one and the model's from zero: row 2, column 3 becomes the point
    // (1, 2).
    EXPECT_EQ(ranges[0]->areas.ranges, std::vector<_st_range>{_st_range(_st_point(1, 2))});
    EXPECT_EQ(ranges[1]->areas.ranges,
              (std::vector<_st_range>{_st_range({0, 0}, {1, 1}), _st_range(_st_point(3, 3))}));
    EXPECT_EQ(ranges[2]->areas.ranges, std::vector<_st_range>{_st_range({1, 1}, {4, 2})});
    // The union keeps the two areas of r and the one of s side by side, although B2 lies in both
    // A1:B2 and B2:C5.
    EXPECT_EQ(ranges[3]->areas.ranges.size(), 3u);
    EXPECT_EQ(ranges[4]->kind, Kind::Rows);
    // Rows without an argument covers the whole sheet, from row 0 to the last one.
    EXPECT_EQ(ranges[4]->areas.ranges, std::vector<_st_range>{_st_range::EntireRows(0, _st_range::LastRow)});
    EXPECT_EQ(ranges[5]->kind, Kind::Columns);
    EXPECT_EQ(ranges[5]->areas.ranges, std::vector<_st_range>{_st_range::EntireColumns(1)});
    EXPECT_EQ(ranges[6]->kind, Kind::Rows);
    EXPECT_EQ(ranges[6]->areas.ranges, std::vector<_st_range>{_st_range::EntireRows(2, 3)});
}

TEST_F(VbaWorkbookObjects, SheetsByPositionAndName)
{
    EXPECT_EQ(Run(Main("Out.Log Sheets(2)\nOut.Log Worksheets(\"first\")\nOut.Log ActiveSheet\n"
                       "Out.Log ActiveWorkbook")),
              "Object\nObject\nObject\nObject\n");
    // The log shows "Object" for any object, so only comparing pointers tells which sheet or book
    // came back. Sheets(2) is item 1, and "first" finds the sheet named First whatever its case.
    ASSERT_EQ(values.size(), 4u);
    const Spreadsheet::Sheets& sheets = model->GetSheets();
    EXPECT_EQ(values[0].GetObject(), sheets.Item(std::uint32_t{1}));
    EXPECT_EQ(values[1].GetObject(), sheets.Item(std::uint32_t{0}));
    EXPECT_EQ(values[2].GetObject(), sheets.Item(std::uint32_t{0}));
    EXPECT_EQ(values[3].GetObject(), model.Get());
}

TEST_F(VbaWorkbookObjects, Errors)
{
    // The numeric rows sit just outside the valid range: sheet 3 of two, and row 0 where counting
    // starts at one. Columns needs an argument, unlike Rows, which accepts none.
    const struct {
        const char* body;
        const char* output;
    } cases[] = {
        {"Set r = Range()", "95 Range: Address was not passed\n"},
        {"Set r = Range(\"??\")", "95 Range: Invalid address\n"},
        {"Set r = Sheets(\"Nope\")", "95 Sheets: Invalid index\n"},
        {"Set r = Sheets(3)", "95 Sheets: Invalid index\n"},
        {"Set r = Columns()", "95 Columns: Wrong number of arguments\n"},
        {"Set r = Rows(1, 2)", "95 Rows: Wrong number of arguments\n"},
        {"Set r = Rows(\"x?\")", "95 Rows: Invalid address\n"},
        {"Set r = Union(Range(\"A1\"))", "95 Union: wrong number of arguments. Expected 2.\n"},
        {"Set r = Cells(0, 1)", "95 Cells: Invalid index\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Resumed(c.body)), c.output) << c.body;
}

TEST_F(VbaWorkbookObjects, BracketsEvaluateWithTheFormulaEngine)
{
    fill = [](Spreadsheet::Book& book) {
        // The cast relies on Run having made both sheets with CreateDatasheet. GetCell takes the
        // row first, so 4 goes to A1 and 9 to A2.
        auto* first = static_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
        first->GetCell(0, 0, true)->SetValue(4.0);
        first->GetCell(1, 0, true)->SetValue(9.0);
    };
    EXPECT_EQ(Run(Main("a = [1+2]: b = [SUM(A1:A2)]: c = [A1 * 2]\nOut.Log a, b, c, IsObject([A1])\n"
                       "Set r = [Second!B2:C3]\nx = [Missing + 1]")),
              "3 13 8 True\n");
    // Only brackets holding a plain reference, [A1] and [Second!B2:C3], make range objects.
    // [SUM(A1:A2)] and [A1 * 2] give the values 13 and 8 and ask the host for no range.
    ASSERT_EQ(ranges.size(), 2u);
    const Spreadsheet::Sheets& sheets = model->GetSheets();
    EXPECT_EQ(ranges[0]->areas.book, model.Get());
    EXPECT_EQ(ranges[0]->areas.sheet, sheets.Item(std::uint32_t{0})->SheetIndex());
    EXPECT_EQ(ranges[0]->areas.ranges, std::vector<_st_range>{_st_range(_st_point(0, 0))});
    EXPECT_EQ(ranges[1]->areas.sheet, sheets.Item(std::uint32_t{1})->SheetIndex());
    EXPECT_EQ(ranges[1]->areas.ranges, std::vector<_st_range>{_st_range({1, 1}, {2, 2})});
    // Evaluating kept nothing: no expression, and no name for the unknown word.
    EXPECT_EQ(model->GetExpressions().Count(), 0u);
    EXPECT_EQ(model->GetNames().Count(), 0u);

    const struct {
        const char* body;
        const char* output;
    } cases[] = {
        {"x = [1+]", "95 Evaluate: Invalid formula '1+'\n"},
        {"x = [SUM(]", "95 Evaluate: Invalid formula 'sum('\n"},
        {"[A1] = 3", "95 Object doesn't have default property\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Resumed(c.body)), c.output) << c.body;

    // Without a worksheet in an active window there is nothing to evaluate on.
    VbaTest::CEngineFixture bare({{"Module1", Resumed("x = [A1]")}});
    bare.Run("Main");
    EXPECT_EQ(bare.Output(), "95 Evaluate: Invalid Worksheet\n");
}

} // namespace VbaInteractionTest
