// CELL's kinds that describe how a cell is shown ("format", "color",
// "parentheses", "prefix", "protect", "width"), calculated by the book's
// engine over cells with number formats, alignments, locks and a column
// width, against what two independent engines agree on
// (data/cell_format_reference.tsv, made by
// data/generate_cell_format_reference.py, which writes the same cells).

#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/ErrorCode.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/NumberFormats.h"
#include "model/Style.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace WorkbookTest {

namespace {

// Calculates CELL formulas over a small prepared sheet and compares each result with a line of a
// tab-separated reference. The fixture's constructor fills the sheet's first columns,
// ReadLookCases turns the reference into pairs of formula and expected text, and the first test
// writes those formulas down column K, calculates once and renders each value with DescribeLook in
// the same tagged form. A formula listed in kLookDepartures is held to the answer given there
// instead. The second test needs no reference: it changes one cell's style between two
// calculations.
struct CLookCase {
    std::string formula;
    std::string expected;  // "n:18", "s:F2"
};

// A file that can't be opened gives an empty list, not an error; the caller has to check the size.
std::vector<CLookCase> ReadLookCases()
{
    std::vector<CLookCase> cases;
    // Without the variable the path is relative, so the test must then run from the directory that
    // holds "workbook".
    const char* dir = std::getenv("BRINDLE_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "workbook/tests/data") + "/cell_format_reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream stream(line);
        std::string part;
        while (std::getline(stream, part, '\t'))
            parts.push_back(part);
        // An empty expected text leaves no fourth part, since getline yields nothing after a final
        // tab: "case", formula and "s" become "s:". Lines with another first field are skipped.
        if (parts.size() >= 3 && parts[0] == "case")
            cases.push_back({parts[1], parts[2] + ":" + (parts.size() > 3 ? parts[3] : "")});
    }
    return cases;
}

// Where we answer otherwise than the engines agree: ours, and why.
struct CLookDeparture {
    // Compared as exact text with the reference's formula, so spacing and case must match.
    const char* formula;
    const char* ours;
    const char* reason;
};

const char* const kDateIsNoGeneral =
    "a date or time format is no General: the letters of dates are not settled, so the text is empty";

const CLookDeparture kLookDepartures[] = {
    {"=CELL(\"format\",A11)", "s:", kDateIsNoGeneral},
    {"=CELL(\"format\",A17)", "s:", kDateIsNoGeneral},
    {"=CELL(\"prefix\",B4)", "s:'", "the book keeps no fill alignment: a filled cell reads as General"},
    {"=CELL(\"width\",D1)", "n:19",
     "the width in whole characters as the column shows it: a width of 20 in the file is 19.29 characters"},
};

// The tag keeps the text "18" (s:18) apart from the number 18 (n:18). Numbers are cut toward zero,
// so 19.29 would read n:19.
std::string DescribeLook(const _st_variant& value)
{
    if (value.IsString())
        return "s:" + Utils::EncodeUtf8(value.GetString());
    if (value.IsNumber())
        return "n:" + std::to_string(static_cast<long long>(value.ToDouble()));
    if (value.IsError())
        return "e:" + Utils::EncodeUtf8(Spreadsheet::ErrorText(value.GetError()));
    return "?:" + Utils::EncodeUtf8(value.ToString());
}

} // namespace

class CellFormatKinds : public CWorkbookFixture {
protected:
    // The cells of CELLS in the generator.
    CellFormatKinds() : data(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Data")))
    {
        // The position sets the address: the eleventh entry, a date, is A11, which formulas name.
        // An entry put in the middle would shift those after it.
        const std::pair<double, const char16_t*> numbers[] = {
            {1234.5, u"0"},        {1234.5, u"0.00"},          {1234.5, u"#,##0"},           {1234.5, u"#,##0.00"},
            {0.25, u"0%"},         {0.25, u"0.00%"},           {1234.5, u"0.00E+00"},        {1234.5, nullptr},
            {1234.5, u"\"$\"#,##0.00"}, {-5, u"0;[Red]-0"},    {45000, u"m/d/yyyy"},         {-5, u"#,##0_);(#,##0)"},
            {-5, u"0.00;[Red]-0.00"},   {45000, u"mmm-yy"},    {1234.5, u"0.000"},           {1234.5, u"#,##0.0"},
            {1.5, u"[h]:mm"},      {1234.5, u"0E+00"},         {0.25, u"0.0%"},              {1234.5, u"00.0"},
            {1234.5, u"\"x\"0"},   {-5, u"[Blue]0"},
        };
        // The bound is the number of entries above and must change with them.
        for (int32_t r = 0; r < 22; ++r) {
            Spreadsheet::Style format;
            if (numbers[r].second)
                format.SetNumberFormat(book->GetNumberFormats().Add(numbers[r].second));
            Put(r, 0, numbers[r].first, format);
        }
        using namespace Spreadsheet::Alignment;
        // The book has no fill alignment: "fill" stays General, as it loads.
        const std::pair<_st_variant, std::uint32_t> aligned[] = {
            {u"left", Left}, {u"centre", Center}, {u"right", Right}, {u"fill", 0},
            {u"plain", 0},   {7.0, Right},       {7.0, 0},
        };
        for (int32_t r = 0; r < 7; ++r) {
            Spreadsheet::Style format;
            // Zero leaves the style's alignment unset, for the text "plain" and the second 7 as
            // well.
            if (aligned[r].second)
                format.SetHorizontalAlignment(aligned[r].second);
            Put(r, 1, aligned[r].first, format);
        }
        Spreadsheet::Style unlocked;
        unlocked.SetLocked(false);
        // C1 keeps the default style and C2 differs from it only in the lock.
        Put(0, 2, 1.0, Spreadsheet::Style());
        Put(1, 2, 1.0, unlocked);
        data.GetColumns().SetWidth(3, 3, Utils::ColumnWidthToHiEnglish(20));
    }

    void Put(int32_t row, int32_t column, const _st_variant& value, const Spreadsheet::Style& format)
    {
        Spreadsheet::Cell& cell = *data.GetCell(row, column, true);
        cell.SetValue(value);
        cell.SetStyle(book->Styles().FindOrAdd(format), false);
    }

    Spreadsheet::Datasheet& data;
};

TEST_F(CellFormatKinds, AgreeWithTheReferenceEngines)
{
    const std::vector<CLookCase> cases = ReadLookCases();
    // With no cases the loops below would check nothing and pass.
    ASSERT_GE(cases.size(), 30u) << "cell_format_reference.tsv not found or short";
    // Case i stands in row i + 1 of column K, clear of the cells it asks about.
    for (size_t i = 0; i < cases.size(); ++i)
        data.GetCell(static_cast<int32_t>(i), 10, true)->SetFormula(Utils::DecodeUtf8(cases[i].formula));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string actual = DescribeLook(data.GetCell(static_cast<int32_t>(i), 10, true)->Value());
        std::string expected = cases[i].expected;
        for (const CLookDeparture& departure : kLookDepartures)
            if (cases[i].formula == departure.formula) {
                // Fails once the reference gives our answer too, so that an outdated departure is
                // noticed.
                EXPECT_NE(expected, departure.ours) << cases[i].formula << ": the reference now agrees";
                expected = departure.ours;
            }
        EXPECT_EQ(expected, actual) << cases[i].formula;
    }
}

// Editing a cell's format shows in CELL at the next calculation.
TEST_F(CellFormatKinds, FollowFormatChanges)
{
    Spreadsheet::Cell& formula = *data.GetCell(0, 10, true);
    formula.SetFormula(u"=CELL(\"format\",A1)&CELL(\"protect\",A1)");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // "F0" for the format "0", then "1" for a locked cell.
    EXPECT_EQ(formula.Value().ToString(), u"F01");
    Spreadsheet::Style format;
    format.SetNumberFormat(book->GetNumberFormats().Add(u"0.00%"));
    format.SetLocked(false);
    data.GetCell(0, 0, true)->SetStyle(book->Styles().FindOrAdd(format), false);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // "P2" for two decimals of a percentage, then "0" for unlocked.
    EXPECT_EQ(formula.Value().ToString(), u"P20");
}

} // namespace WorkbookTest
