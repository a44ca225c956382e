// VBA's Range.GoalSeek in the started program, which installs its goal seek.
#include "AppTestSupport.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

namespace AppTest {
namespace {

// Runs four macros stored in an in-memory book, then reads the cells they left on Sheet1. Each
// macro works in its own row, except that BadArguments reuses the formula Rising put in B1 and
// writes the error texts it catches to column D. The checks come after the last macro, so they see
// the combined result.
const char* const kGoalSeekBookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"app-test-0002\" serial=\"5A\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
    "<Project><Modules><CodeModule name=\"Module1\"><Code>"
    "Sub Rising()\r\n"
    "    Range(\"B1\").Formula = \"=A1*2\"\r\n"
    "    Range(\"B1\").GoalSeek 10, Range(\"A1\")\r\n"
    "End Sub\r\n"
    "Sub Falling()\r\n"
    "    Range(\"A2\").Value = 4\r\n"
    "    Range(\"B2\").Formula = \"=-A2\"\r\n"
    "    Range(\"B2\").GoalSeek 3, Range(\"A2\")\r\n"
    "End Sub\r\n"
    "Sub NoFormula()\r\n"
    "    Range(\"A3\").Value = 4\r\n"
    "    Range(\"B3\").Value = 7\r\n"
    "    Range(\"B3\").GoalSeek 3, Range(\"A3\")\r\n"
    "End Sub\r\n"
    "Sub BadArguments()\r\n"
    "    On Error Resume Next\r\n"
    "    Range(\"B1\").GoalSeek 3, 5\r\n"
    "    Range(\"D1\").Value = Err.Description\r\n"
    "    Err.Clear\r\n"
    "    Range(\"B1\").GoalSeek 3\r\n"
    "    Range(\"D2\").Value = Err.Description\r\n"
    "End Sub\r\n"
    "</Code></CodeModule></Modules></Project>"
    "</Book>";

using ProgramGoalSeek = CStartedProgram;

TEST_F(ProgramGoalSeek, RangeGoalSeekSolvesForTheChangingCell)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kGoalSeekBookXml}})));
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(application.GetBooks().Item(0u)->GetSheets().Item(0u));
    ASSERT_NE(sheet, nullptr);
    // Row and column count from zero, so (0, 3) is D1. A cell the sheet does not hold reads as an
    // empty variant.
    const auto value = [&](std::int32_t row, std::int32_t column) {
        const Spreadsheet::Cell* cell = sheet->FindCell(row, column);
        return cell ? cell->Value() : _st_variant();
    };
    // Rising must come before BadArguments, which seeks on B1.
    for (const char16_t* procedure : {u"Rising", u"Falling", u"NoFormula", u"BadArguments"})
        application.Run(procedure, {}, false);

    // B1 is A1*2, so a goal of 10 needs A1 = 5. BadArguments has run by now, so its two failed
    // calls must have left this solution in place.
    EXPECT_NEAR(value(0, 0).ToDouble(), 5, 0.0001);
    EXPECT_NEAR(value(0, 1).ToDouble(), 10, 0.0001);
    // B2 is -A2, so 3 would need A2 = -3, yet A2 keeps its starting 4.
    EXPECT_EQ(value(1, 0), _st_variant(4.0)) << "a falling target is never bracketed";
    EXPECT_EQ(value(1, 1), _st_variant(-4.0));
    EXPECT_EQ(value(2, 0), _st_variant(4.0)) << "a target without formula never moves";
    // The number 5 was passed where a Range belongs.
    EXPECT_EQ(value(0, 3), _st_variant(u"Range::GoalSeek: Invalid changed cell."));
    EXPECT_EQ(value(1, 3), _st_variant(u"Range::GoalSeek missed argument"));
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace AppTest
