// Whole rows and columns, with and without a sheet, and unions held by
// defined names, read by the book's own reference parser and calculated by
// its engine.

#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Editing.h"
#include "workbook/tests/WorkbookTestSupport.h"

#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Rows.h"

#include "foundation/Utf.h"

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace WorkbookTest {

class FormulaAreas : public CWorkbookFixture {
protected:
    FormulaAreas()
        : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))),
          data(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Data")))
    {
        Register(u".xml");
        book->LoadFromPath(u"/data/Book.xml");
        // Data: rows 1 to 3 hold 1..3 in A and 10, 20, 30 in C; row 5 holds 7 and 8.
        for (int32_t r = 0; r < 3; ++r) {
            data.GetCell(r, 0, true)->SetValue(r + 1.0);
            data.GetCell(r, 2, true)->SetValue(10.0 * (r + 1));
        }
        data.GetCell(4, 0, true)->SetValue(7.0);
        data.GetCell(4, 3, true)->SetValue(8.0);
        sheet.GetCell(0, 0, true)->SetValue(4.0);
        sheet.GetCell(0, 5, true)->SetValue(6.0);
    }

    _st_variant Result(const std::u16string& formula)
    {
        Spreadsheet::Cell& cell = *sheet.GetCell(20, 20, true);
        cell.SetFormula(formula);
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        return cell.Value();
    }

    Spreadsheet::Datasheet& sheet;
    Spreadsheet::Datasheet& data;
};

TEST_F(FormulaAreas, WholeRowsAndColumnsWithAndWithoutASheet)
{
    const std::pair<const char16_t*, double> cases[] = {
        {u"=SUM(Data!5:5)", 15},
        {u"=SUM(Data!$5:$5)", 15},
        {u"=ROWS(Data!1:3)", 3},
        {u"=SUM(Data!3:1)", 66},
        {u"=SUM(Data!C:C)", 60},
        {u"=SUM('Data'!1:2)", 33},
        {u"=SUM(1:1)", 10},
        {u"=COLUMNS(1:1)", 16384},
        {u"=SUM(Data!A:A Data!2:3)", 5},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(Result(formula), _st_variant(expected)) << Utils::ToUtf8(formula);

    // The whole row keeps its text, and a change inside it reaches the reader.
    Spreadsheet::Cell& reader = *sheet.GetCell(10, 10, true);
    reader.SetFormula(u"=SUM(Data!5:5)");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(book->CellFormulaText(reader), u"=SUM(Data!5:5)");
    // Changes are marked as the editing layer marks them.
    auto& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    data.GetCell(4, 0, true)->SetValue(100.0);
    engine.MarkReferenceChanged(_st_ref(data.SheetIndex(), 4, 0));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(reader.Value(), _st_variant(108.0));
    data.GetCell(4, 200, true)->SetValue(100.0);
    engine.MarkReferenceChanged(_st_ref(data.SheetIndex(), 4, 200));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(reader.Value(), _st_variant(208.0));
}

// Areas too large to walk position by position go over the rows there
// are: an area may begin or end in a gap, hold nothing but a gap, or reach
// the sheet's last row.
TEST_F(FormulaAreas, LargeAreasWalkTheRowsThereAre)
{
    data.GetCell(69999, 0, true)->SetValue(100.0);
    data.GetCell(_st_range::LastRow, 0, true)->SetValue(1000.0);
    const std::pair<const char16_t*, double> cases[] = {
        {u"=SUM(Data!A:A)", 1 + 2 + 3 + 7 + 100 + 1000},
        {u"=COUNT(Data!A:A)", 6},
        {u"=SUM(Data!A4:A1048576)", 7 + 100 + 1000},
        {u"=SUM(Data!A6:A69999)", 0},
        {u"=SUM(Data!A2:A70000)", 2 + 3 + 7 + 100},
        {u"=SUM(Data!A70001:A1048576)", 1000},
        {u"=SUM(Data!A1:D69999)", 1 + 2 + 3 + 7 + 10 + 20 + 30 + 8},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(Result(formula), _st_variant(expected)) << Utils::ToUtf8(formula);
}

// A tall area whose columns hold few cells, beside a long filled column
// that stretches the used range, goes over its stored cells although it is
// small enough to walk position by position: the answers stay those of
// every position, the empty ones included (counted, matched by empty
// criteria and keys, summed beside).
TEST_F(FormulaAreas, SparseTallAreasGiveThePositionalAnswers)
{
    for (int32_t r = 0; r < 3000; ++r)
        data.GetCell(r, 5, true)->SetValue(1.0);
    data.GetCell(1999, 0, true)->SetValue(9.0);
    data.GetCell(1999, 1, true)->SetValue(4.0);
    data.GetCell(2499, 1, true)->SetValue(6.0);
    data.GetCell(5, 1, true)->SetValue(5.0);
    data.GetCell(0, 1, true)->SetValue(_st_variant(u"x"));
    const std::pair<const char16_t*, _st_variant> cases[] = {
        {u"=COUNTBLANK(Data!A1:A3000)", _st_variant(2995.0)},
        {u"=COUNTIF(Data!A1:A3000,\"\")", _st_variant(2995.0)},
        {u"=COUNTA(Data!A1:A3000)", _st_variant(5.0)},
        {u"=SUM(Data!A1:A3000)", _st_variant(1 + 2 + 3 + 7 + 9.0)},
        {u"=SUMIF(Data!A1:A3000,\"\",Data!B1:B3000)", _st_variant(11.0)},
        {u"=SUMIF(Data!A1:A3000,9,Data!B1:B3000)", _st_variant(4.0)},
        {u"=SUMIF(Data!A1:A3000,\"<>\",Data!B1:B3000)", _st_variant(4.0)},
        {u"=AVERAGEIF(Data!A1:A3000,\">2\")", _st_variant((3 + 7 + 9) / 3.0)},
        {u"=MATCH(Data!Z1,Data!A1:A3000,0)", _st_variant(4.0)},
        {u"=MATCH(9,Data!A1:A3000,0)", _st_variant(2000.0)},
        {u"=VLOOKUP(9,Data!A1:B3000,2,FALSE)", _st_variant(4.0)},
        {u"=INDEX(TRANSPOSE(Data!A1:A3000),1,2000)", _st_variant(9.0)},
        {u"=SUMPRODUCT(Data!A1:A3000,Data!B1:B3000)", _st_variant(36.0)},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(Result(formula), expected) << Utils::ToUtf8(formula);
}

TEST_F(FormulaAreas, ANamedUnionIsWalkedAreaByArea)
{
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Ends");
    book->GetNames().Add(name);
    dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>&>(*name).SetFormula(u"=(Data!A1,Data!A3:C3)");
    EXPECT_EQ(Result(u"=SUM(Ends)"), _st_variant(34.0));
    EXPECT_EQ(Result(u"=COUNT(Ends)"), _st_variant(3.0));
    EXPECT_EQ(Result(u"=Ends"), _st_variant(Spreadsheet::ErrorValue));
}

// Array formulas read their areas in one walk of the sheet's cells: whole
// columns down to a cell near the last row, 2-D areas, areas past the used
// rows, before a sheet's first cells and of other sheets, hidden rows, a merged area, a formula among the
// cells and #REF! answer as when each element is found by its position.
TEST_F(FormulaAreas, ArrayFormulasReadAreasAsElementByElement)
{
    const auto put = [](Spreadsheet::Datasheet& at, int32_t row, int32_t column, const _st_variant& value) {
        at.GetCell(row, column, true)->SetValue(value);
    };
    put(data, 6, 0, 100.0);
    put(data, 9, 0, u"2");
    put(data, 10, 0, true);
    put(data, 39, 4, _st_variant(Spreadsheet::ErrorNA));
    put(data, 19, 1, 4.0);
    put(data, 99999, 0, 2.0);
    put(data, 99999, 2, 1000.0);
    data.GetCell(9, 1, true)->SetFormula(u"=A1*5");
    data.GetRows().SetHidden(5, 7, true);
    data.Merge(_st_range({19, 1}, {20, 2}));
    // A sheet used from C5 only: areas from A1 begin before its cells.
    auto& far = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Far"));
    put(far, 4, 2, 1.0);
    put(far, 4, 3, 2.0);
    put(far, 5, 2, 3.0);
    put(far, 7, 3, 4.0);
    const std::pair<const char16_t*, _st_variant> cases[] = {
        {u"=SUMPRODUCT((Data!A:A=2)*Data!C:C)", 1020.0},
        {u"=SUM(IF(Data!A1:D30>1,Data!A1:D30))", 189.0},
        {u"=SUM(IF(ISBLANK(Data!A1:A100),1,0))", 93.0},
        {u"=SUM(IF(ISERROR(Data!E1:E1000),1,0))", 1.0},
        {u"=SUMPRODUCT(--(Data!A1:A50&\"x\"=\"2x\"))", 2.0},
        {u"=SUM(IF(ISNA(Data!A1:A10+Data!C1:C5),1,0))", 5.0},
        {u"=SUM(IF(A1:A100=4,1,0))+SUM(IF(Data!B20:C21=4,1,0))", 2.0},
        {u"=SUM(IF(Data!A1:C3>Data!A1:A3,1,0))", 3.0},
        {u"=SUM(IF(#REF!=1,1,0))", _st_variant(Spreadsheet::ErrorRef)},
        {u"=SUMPRODUCT(Far!A1:E10*(COLUMN(Far!A1:E10)*10+ROW(Far!A1:E10)))", 425.0},
        {u"=SUM(IF(Far!B4:E9=3,ROW(Far!B4:E9)*10+COLUMN(Far!B4:E9)))", 63.0},
    };
    auto& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    const _st_ref at(sheet.SheetIndex(), _st_range({20, 20}, {20, 20}));
    for (const auto& [formula, expected] : cases) {
        SpreadsheetExtractors::SetArrayFormula(at, *book, formula);
        std::vector<_st_variant> results;
        const uint64_t walking = engine.lookedUpArea;
        for (const uint64_t lookedUp : {walking, uint64_t{1} << 40}) {
            engine.lookedUpArea = lookedUp;
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            results.push_back(sheet.GetCell(20, 20, true)->Value());
        }
        engine.lookedUpArea = walking;
        EXPECT_EQ(results[0], expected) << Utils::ToUtf8(formula);
        EXPECT_EQ(results[1], expected) << Utils::ToUtf8(formula) << ", read by position";
    }
}


// Random books read by the area gatherers (sums, statistics, counts, the
// conditional functions off their index, OFFSET and INDIRECT areas, unions,
// areas wider than a row's quick reach, single columns off their running
// totals) answer to the last bit as when every position is found by itself: the walk of the stored cells keeps
// their order (fractions and large magnitudes, the first of several errors
// show it), passes blanks where those readers pass them and leaves them
// counted where they count.
TEST_F(FormulaAreas, RandomBooksReadByWalksAnswerAsByPosition)
{
    const char16_t* const kinds[] = {u"",      u"",    u"",      u"1",     u"-3",   u"0.1",   u"0.7",
                                     u"1E+16", u"-1E+16", u"2.5", u"apple", u"=\"\"", u"TRUE", u"=\"5\"",
                                     u"=A1*2", u"=NA()",  u"=1/0"};
    // Errors only in some rounds, so that most answers are numbers.
    constexpr size_t kWithoutErrors = std::size(kinds) - 2;
    const std::u16string formulas[] = {
        u"=SUM(Data!$A$1:B@)",       u"=AVERAGE(Data!$A$1:C@)",   u"=STDEV(Data!$A$1:A@)",
        u"=MEDIAN(Data!B$1:B@)",     u"=MODE(Data!A1:F60)",       u"=COUNT(Data!$A$1:F@)",
        u"=COUNTA(Data!$B$1:E@)",    u"=COUNTBLANK(Data!$A$1:F@)", u"=COUNTIF(Data!$A$1:C@,\"\")",
        u"=COUNTIF(Data!$A$1:A@,\"<>apple\")", u"=COUNTIF(Data!$B$1:B@,\">0.5\")",
        u"=SUMIF(Data!$A$1:A@,\"<>1\",Data!$B$1:B@)", u"=SUMIF(Data!$C$1:C@,\">0\")",
        u"=SUMIFS(Data!$B$1:B@,Data!$A$1:A@,\"<>x\",Data!$C$1:C@,\">=0\")",
        u"=AVERAGEIF(Data!$A$1:A@,\"<3\",Data!$D$1:D@)", u"=SUMIF((Data!$A$1:A@,Data!$D$1:D@),\">0\")",
        u"=AVERAGEIF((Data!$A$1:A@,Data!$C$1:C@),\"<>0.1\")", u"=SUM(OFFSET(Data!$B$1,0,0,ROW(),3))",
        u"=SUM(INDIRECT(\"Data!A1:F\"&ROW()))", u"=SUM(Data!$A$1:CZ@)", u"=LARGE(Data!$A$1:D@,2)",
        u"=SUMPRODUCT(SUMIF(Data!$A$1:A@,\">\"&Data!$A$1:A@,Data!$B$1:B@))",
        // Summed and averaged areas that move with the row, past the used rows.
        u"=SUMIF(Data!$A$1:$A$60,\">0\",Data!B@)", u"=AVERAGEIF(Data!$A$1:$A$60,\"<>0.1\",Data!D@)",
        u"=COUNTIFS(Data!$A$1:A@,\">0\",Data!$B$1:B@,\"<>\"&Data!B@,Data!$C$1:C@,\"<>1\")",
        // Single columns from a fixed row, read through their running totals
        // in the first way and cell by cell in the other.
        u"=MAX(Data!$A$1:A@)", u"=MIN(Data!$B$1:B@)", u"=COUNTA(Data!$C$1:C@)", u"=COUNT(Data!$D$1:D@)",
        u"=SUM(Data!$B$1:B@)", u"=AVERAGE(Data!$A$1:A@)", u"=MAX(Data!F:F)",
    };
    auto& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    const uint64_t walking = engine.lookedUpArea;
    std::mt19937 random(29);
    for (int round = 0; round < 6; ++round) {
        const size_t choices = round % 3 == 2 ? std::size(kinds) : kWithoutErrors;
        for (int32_t row = 0; row < 60; ++row)
            for (int32_t column : {0, 1, 2, 3, 5, 70 + round}) {
                const std::u16string_view kind = kinds[random() % choices];
                Spreadsheet::Cell& cell = *data.GetCell(row, column, true);
                if (kind.empty())
                    cell.SetValue(_st_variant());
                else if (kind.front() == u'=')
                    cell.SetFormula(std::u16string(kind));
                else if (kind == u"apple")
                    cell.SetValue(_st_variant(std::u16string(kind)));
                else if (kind == u"TRUE")
                    cell.SetValue(_st_variant(true));
                else
                    cell.SetValue(std::stod(Utils::ToUtf8(std::u16string(kind))));
            }
        // Each formula filled down a few rows, over areas that grow.
        for (size_t k = 0; k < std::size(formulas); ++k)
            for (int32_t row = 0; row < 60; row += 7) {
                std::u16string text = formulas[k];
                for (size_t at = 0; (at = text.find(u'@', at)) != std::u16string::npos;)
                    text.replace(at, 1, Utils::DecodeUtf8(std::to_string(row + 1)));
                sheet.GetCell(row, 10 + static_cast<int32_t>(k), true)->SetFormula(text);
            }
        std::vector<_st_variant> results[2];
        for (int way = 0; way < 2; ++way) {
            engine.lookedUpArea = way == 0 ? walking : uint64_t{1} << 40;
            WbLib::CBookImpl::Of(book.Get())->ColumnRuns().SetEnabled(way == 0);
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            for (size_t k = 0; k < std::size(formulas); ++k)
                for (int32_t row = 0; row < 60; row += 7)
                    results[way].push_back(sheet.GetCell(row, 10 + static_cast<int32_t>(k), true)->Value());
        }
        engine.lookedUpArea = walking;
        WbLib::CBookImpl::Of(book.Get())->ColumnRuns().SetEnabled(true);
        for (size_t i = 0; i < results[0].size(); ++i) {
            const _st_variant& walked = results[0][i];
            const _st_variant& found = results[1][i];
            const std::string what = "round " + std::to_string(round) + ", " +
                                     Utils::ToUtf8(formulas[i / ((60 + 6) / 7)]) + ", row " +
                                     std::to_string(i % ((60 + 6) / 7) * 7 + 1);
            if (walked.IsNumber() && found.IsNumber())
                EXPECT_EQ(std::bit_cast<uint64_t>(walked.ToDouble()), std::bit_cast<uint64_t>(found.ToDouble()))
                    << what << ": " << walked.ToDouble() << " walked, " << found.ToDouble() << " by position";
            else
                EXPECT_EQ(walked, found) << what;
        }
    }
}

} // namespace WorkbookTest
