// Array formulas over areas calculated by an engine that reads each area in
// one walk of the book's stored cells answer as an engine that reads every
// cell by its position: numbers, texts, Booleans, errors, blanks and
// formulas in the cells, areas of different sizes, one-column areas
// stretched across wider ones, long areas past the used rows.

#include "formula/tests/EngineTestBook.h"

#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A book that tells when values may have changed: formulas over one fixed
// area share its values for a pass.
class CStampedBook : public EngineTest::CTestBook, public FunctionFactory::ILookupStamp {
public:
    uint64_t LookupStamp() const override { return stamp; }
    uint64_t stamp = 1;
};

TEST(ElementwiseAreas, ArrayFormulasOfRandomBooksAnswerAsTheReadByPosition)
{
    const std::vector<_st_variant> pool = {
        1.0, 2.0, 3.0, -1.5, 0.0, 1e-9, 7.25, 0.1, 1.0 / 3, u"a", u"A", u"b", u"", u"2", true, false, _st_variant(),
        _st_variant(), _st_variant(Spreadsheet::ErrorNA), _st_variant(Spreadsheet::ErrorDiv0)};
    // Rows 1-30 of columns A, B and D hold data (errors rarely, so that most
    // sums hold numbers); C1 and C2 the keys.
    const std::vector<std::string> formulas = {
        "SUMPRODUCT((A1:A30=C1)*B1:B30)",
        "SUMPRODUCT(--(A1:A30=C1))",
        "SUMPRODUCT(A1:A30,B1:B30)",
        "SUM((A1:A30>C1)*(B1:B30<C2))",
        "SUM(IF(A1:A30=C1,B1:B30))",
        "COUNT(IF(A1:A30<>C1,B1:B30))",
        "MAX(IF(A1:A30>=C1,B1:B30))",
        "MIN(IF(A1:A30<=C2,D1:D30,-1))",
        "SUM(IF(ISERROR(A1:A30&B1:B20),1,0))",
        "SUM(IF(ISNA(A1:B30+D1:D25),1,0))",
        "SUM(IF(ISNUMBER(A1:B30*D1:D30),A1:B30*D1:D30))",
        "SUM(IF(ISTEXT(A1:A30&B1:B30),LEN(A1:A30&B1:B30)))",
        "SUM(IF(A$1:A$1000=C1,1,0))",
        "SUM(IF(ISBLANK(A1:A40),1,0))",
        "SUMPRODUCT((A1:A30=\"a\")*(B1:B30=TRUE))",
        "SUM(IF(ISERROR(1/A1:A30),1,1/A1:A30))",
        "SUM(IF(A1:D1=C1,1,0))+SUM(IF(A2:D30<>\"\",1,0))",
        "SUM(IF(A5:A30<B1:B26,A5:A30-B1:B26,B1:B26))",
        // Areas the engine learns only by calculating: nothing orders the
        // formula cells among them before their reader.
        "SUM(IF(ISNUMBER(INDIRECT(\"D1:D30\")),INDIRECT(\"D1:D30\")))",
        "SUMPRODUCT(--(OFFSET(D1,0,0,30,1)=C2))",
    };
    std::mt19937 random(61);
    for (int round = 0; round < 40; ++round) {
        EngineTest::CTestBook walking, byPosition;
        byPosition.engine->lookedUpArea = uint64_t{1} << 40;
        for (EngineTest::CTestBook* book : {&walking, &byPosition})
            book->loading = true;
        auto put = [&](int32_t row, int32_t column, const _st_variant& value) {
            for (EngineTest::CTestBook* book : {&walking, &byPosition})
                if (!value.IsEmpty())
                    book->SetValue(0, row, column, value);
        };
        const size_t kinds = round % 4 == 0 ? pool.size() : pool.size() - 2;
        for (int32_t row = 0; row < 30; ++row)
            for (int32_t column : {0, 1, 3})
                put(row, column, pool[random() % kinds]);
        put(0, 2, pool[random() % 9]);
        put(1, 2, pool[random() % 9]);
        for (EngineTest::CTestBook* book : {&walking, &byPosition}) {
            for (size_t n = 0; n < formulas.size(); ++n)
                ASSERT_TRUE(book->SetFormula(0, static_cast<int32_t>(n), 5, "{=" + formulas[n] + "}")) << formulas[n];
            // The same formulas filled down as plain formulas: in an
            // array formula's stead, a multi-cell area reads as one cell.
            ASSERT_TRUE(book->SetFormula(0, 0, 6, "=A1:A30*2"));
            ASSERT_TRUE(book->SetFormula(0, 1, 6, "=SUMPRODUCT((A1:A30=C2)*D1:D30)"));
            // Formulas among the cells read, after their readers in the
            // first order: each read must wait for them.
            for (int32_t row = 2; row < 30; row += 3) {
                const std::string b = "B" + std::to_string(row + 1);
                ASSERT_TRUE(book->SetFormula(0, row, 3, "=IF(ISBLANK(" + b + "),\"\"," + b + ")"));
            }
            book->loading = false;
            book->engine->Rebuild();
            book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        }
        for (size_t n = 0; n < formulas.size(); ++n) {
            const auto row = static_cast<int32_t>(n);
            EXPECT_EQ(walking.Value(0, row, 5), byPosition.Value(0, row, 5)) << "round " << round << ": " << formulas[n];
            EXPECT_EQ(walking.Value(0, row, 5).Type(), byPosition.Value(0, row, 5).Type()) << formulas[n];
        }
        for (int32_t row : {0, 1})
            EXPECT_EQ(walking.Value(0, row, 6), byPosition.Value(0, row, 6)) << "round " << round << ", G" << row + 1;
    }
}

// A formula whose area holds its own cell closes a cycle: without iteration
// it keeps the value it had, with iteration it reads its current value. A
// reference the engine learns only by calculating (OFFSET, INDIRECT)
// leaves the cycle to the read itself.
TEST(ElementwiseAreas, FormulasReadingTheirOwnCellKeepTheCycleRule)
{
    const std::vector<std::string> readers = {
        "{=SUM(IF(ISNUMBER(OFFSET(D1,0,0,30,1)),OFFSET(D1,0,0,30,1)))}",
        "{=SUMPRODUCT((INDIRECT(\"D1:D30\")>3)*1)+1}",
        "{=SUM(IF(ISNUMBER(D1:D30),D1:D30))}",
    };
    for (const bool iterating : {false, true}) {
        for (const std::string& reader : readers) {
            EngineTest::CTestBook walking, byPosition;
            byPosition.engine->lookedUpArea = uint64_t{1} << 40;
            for (EngineTest::CTestBook* book : {&walking, &byPosition}) {
                book->iteration.enabled = iterating;
                book->iteration.maxCount = 3;
                for (int32_t row = 0; row < 30; ++row)
                    book->SetValue(0, row, 3, double(row + 1));
                ASSERT_TRUE(book->SetFormula(0, 4, 3, reader)) << reader;
                // A formula before the reader's cell in the area, entered
                // after the reader: pending when the reader first runs.
                ASSERT_TRUE(book->SetFormula(0, 1, 3, "=D1*2"));
                book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
                book->SetValue(0, 0, 3, 100.0);
                book->engine->MarkReferenceChanged(_st_ref(0, 0, 3));
                book->engine->Calculate(0);
            }
            EXPECT_EQ(walking.Value(0, 4, 3), byPosition.Value(0, 4, 3)) << reader << ", iterating " << iterating;
            EXPECT_EQ(walking.Value(0, 4, 3).Type(), byPosition.Value(0, 4, 3).Type()) << reader;
        }
    }
}

// Every element of an operator's array over areas, picked out by INDEX, is
// what the operator gives the two cells of its row as single values: every
// kind of cell on either side (near numbers, dates, texts in both cases,
// numeric texts, Booleans, blanks, errors), operands of different lengths
// (#N/A past the shorter), a key cell stretched, areas past the filled
// rows. Formulas filled down over the same areas share their values within
// a pass in the stamped book; after an edit and a new stamp they read the
// new values.
TEST(ElementwiseAreas, OperatorElementsOfRandomBooksAreTheSingleValues)
{
    const std::vector<_st_variant> pool = {
        1.0, 2.0, 1 + 1e-15, 1 + 1e-7, -1.5, 0.0, 0.5, 1e300, 43831.0, _st_variant(43831.0, VariantType::Date),
        u"a", u"A", u"b", u"", u"2", true, false, _st_variant(), _st_variant(), _st_variant(Spreadsheet::ErrorNA),
        _st_variant(Spreadsheet::ErrorDiv0)};
    const char* const operators[] = {"=", "<>", "<", "<=", ">", ">=", "+", "-", "*", "/", "^", "&"};
    constexpr int32_t rows = 40;  // areas of 32 positions and more are kept for a pass
    std::mt19937 random(83);
    for (int round = 0; round < 8; ++round) {
        CStampedBook book;
        book.loading = true;
        auto fill = [&](int32_t row, int32_t column) {
            book.SetValue(0, row, column, pool[random() % pool.size()]);
        };
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column : {0, 1})
                fill(row, column);
        fill(0, 2);
        // Columns D on: per operator, the array's element in array formulas
        // and the single values' result in plain ones, side by side.
        int32_t column = 3;
        std::vector<std::pair<std::string, int32_t>> written;  // the array and its rows
        auto pair = [&](const std::string& array, const std::string& single, int32_t length) {
            for (int32_t n = 1; n <= length; ++n) {
                const std::string k = std::to_string(n);
                ASSERT_TRUE(book.SetFormula(0, n - 1, column, "{=INDEX(" + array + "," + k + ")}")) << array;
                std::string cell = single;
                for (size_t at; (at = cell.find('#')) != std::string::npos;)
                    cell.replace(at, 1, k);
                ASSERT_TRUE(book.SetFormula(0, n - 1, column + 1, "=" + cell)) << cell;
            }
            written.emplace_back(array, length);
            column += 2;
        };
        for (const char* op : operators) {
            pair(std::string("A$1:A$40") + op + "B$1:B$40", std::string("A#") + op + "B#", rows);
            pair(std::string("A$1:A$44") + op + "C$1", std::string("A#") + op + "C$1", rows + 4);
        }
        pair("-A$1:A$40", "-A#", rows);
        pair("--B$1:B$44", "--B#", rows + 4);
        // The shorter operand gives #N/A past its end (rows 37-44).
        pair("A$1:A$44*B$1:B$36", "A#*IF(ROW()>36,NA(),B#)", rows + 4);
        book.loading = false;
        book.engine->Rebuild();
        for (int pass = 0; pass < 2; ++pass) {
            book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
            for (size_t w = 0; w < written.size(); ++w)
                for (int32_t row = 0; row < written[w].second; ++row) {
                    const auto at = static_cast<int32_t>(3 + 2 * w);
                    const _st_variant element = book.Value(0, row, at), single = book.Value(0, row, at + 1);
                    EXPECT_EQ(element, single) << "round " << round << ", pass " << pass << ": " << written[w].first
                                               << " at " << row + 1;
                    EXPECT_EQ(element.Type(), single.Type()) << written[w].first << " at " << row + 1;
                }
            // Another value in each operand column, seen by the next pass.
            fill(static_cast<int32_t>(random() % rows), 0);
            fill(static_cast<int32_t>(random() % rows), 1);
            ++book.stamp;
        }
    }
}

// Tells the used part of each sheet, as a workbook does: whole columns are
// read no further than it.
class CUsedPartBook : public CStampedBook, public FunctionFactory::ISheetCells {
public:
    _st_range UsedRange(uint16_t sheet) const override { return used[sheet == 0 ? 0 : 1]; }
    bool IsRowHidden(uint16_t, int32_t) const override { return false; }
    bool IsColumnHidden(uint16_t, int32_t) const override { return false; }
    bool CallsSubtotal(const _st_address&) const override { return false; }
    _st_range used[2];
};

// Whole-column element-wise formulas answer as the same formulas over areas
// one row longer than the used part (their last row blank) with the blank
// rows past it added: a comparison with a blank is TRUE for a blank key, 0
// or "", so counts and sums over the rows below the data are not zero.
// Random texts, numbers, blanks, Booleans and errors in the data, cells far
// below it, another sheet, an operand shorter than the column (#N/A past it)
// and two columns at once.
TEST(ElementwiseAreas, WholeColumnFormulasAnswerAsTheUsedPartAndItsBlankRows)
{
    const std::vector<_st_variant> pool = {
        1.0, 2.0, -1.5, 0.0, 0.1, u"k", u"K", u"", u"0", true, false, _st_variant(), _st_variant(),
        _st_variant(Spreadsheet::ErrorNA)};
    const std::vector<_st_variant> keys = {_st_variant(), 0.0, u"", u"k", 1.0, false};
    constexpr int32_t kLastUsed = 3000;  // E3000 holds a number
    // Rows of a whole column past the 3001 rows the reference formulas read.
    const std::string below = std::to_string(1048576 - (kLastUsed + 1));
    const std::vector<std::pair<std::string, std::string>> formulas = {
        {"SUMPRODUCT((A:A=C1)*B:B)", "SUMPRODUCT((A1:A3001=C1)*B1:B3001)"},
        {"SUMPRODUCT(--(A:A=\"\"))", "SUMPRODUCT(--(A1:A3001=\"\"))+" + below},
        {"SUMPRODUCT(--(A:A=C1),E:E)", "SUMPRODUCT(--(A1:A3001=C1),E1:E3001)"},
        {"SUMPRODUCT((A:A=C1)*(E:E>0))", "SUMPRODUCT((A1:A3001=C1)*(E1:E3001>0))"},
        {"SUMPRODUCT((A:B=\"\")*1)", "SUMPRODUCT((A1:B3001=\"\")*1)+2*" + below},
        {"SUMPRODUCT((Sheet2!A:A=C1)*(A:A<>\"\"))", "SUMPRODUCT((Sheet2!A1:A3001=C1)*(A1:A3001<>\"\"))"},
        {"SUMPRODUCT(--(Sheet2!A:A=C1))", "SUMPRODUCT(--(Sheet2!A1:A3001=C1))+" + below + "*(A3001=C1)"},
        {"COUNT(IF(A:A=0,1))", "COUNT(IF(A1:A3001=0,1))+" + below},
        {"COUNT(IF(A:A=C1,B:B))", "COUNT(IF(A1:A3001=C1,B1:B3001))"},
        {"SUM(IF(A:A=\"\",1))", "SUM(IF(A1:A3001=\"\",1))+" + below},
        {"SUM(IF(A:A>0,B:B))", "SUM(IF(A1:A3001>0,B1:B3001))"},
        {"SUM(IF(A:A=C1,1/0))", "SUM(IF(A1:A3001=C1,1/0))"},
        {"SUM(IF(ISNA(A:A*B1:B10),1,0))", "SUM(IF(ISNA(A1:A3001*B1:B10),1,0))+" + below},
        {"SUM(IF(ISERROR(A:A&B:B),1,0))", "SUM(IF(ISERROR(A1:A3001&B1:B3001),1,0))"},
        {"MAX(IF(A:A=C1,B:B))", "MAX(IF(A1:A3001=C1,B1:B3001))"},
        {"MIN(IF(A:A<>C1,E:E,-1))", "MIN(IF(A1:A3001<>C1,E1:E3001,-1))"},
        {"MAX(-A:A)", "MAX(-A1:A3001)"},
        {"AVERAGE(IF(A:A=C1,1,0))", "(SUM(IF(A1:A3001=C1,1,0))+" + below + "*(A3001=C1))/1048576"},
        {"ROWS(A:A=C1)+COLUMNS(A:B&\"\")", "1048578"},
        {"INDEX(A:A&B:B,1048576)", "A3001&B3001"},
        {"INDEX((A:A=C1)*1,1048000)", "(A3001=C1)*1"},
        {"INDEX(IF(A:A=C1,B:B,\"n\"),7)", "INDEX(IF(A1:A3001=C1,B1:B3001,\"n\"),7)"},
        // Areas that start below the first row, past the used part, or
        // span several columns of it.
        {"SUMPRODUCT(--(A5:A1048576=C1))", "SUMPRODUCT(--(A5:A3001=C1))+" + below + "*(A3001=C1)"},
        {"SUM(IF(A4000:A1048576=C1,B4000:B1048576+1))", "(A3001=C1)*" + std::to_string(1048576 - 4000 + 1)},
        {"SUMPRODUCT((A1:C1048576=C1)*1)", "SUMPRODUCT((A1:C3001=C1)*1)+3*" + below + "*(A3001=C1)"},
        {"COUNT(IF(B2:B1048576=C1,A1:A1048575))", "COUNT(IF(B2:B3002=C1,A1:A3001))"},
        // A fractional tail is added row by row: the very sum of a full array.
        // A condition true everywhere still gives one element per row.
        {"SUM(IF(ISNUMBER(A:A)+1,1))", "1048576"},
        {"SUM(IF(ISNUMBER(A1:A10)+1,B1:B10+1,0))", "SUM(B1:B10+1)"},
        {"SUMPRODUCT((A:A=C1)*0.1)", "SUMPRODUCT((A1:A1048576=C1)*0.1+0*ROW(A1:A1048576))"},
    };
    std::mt19937 random(97);
    for (int round = 0; round < 8; ++round) {
        CUsedPartBook book;
        book.used[0] = _st_range(_st_point(0, 0), _st_point(kLastUsed - 1, 8));
        book.used[1] = _st_range(_st_point(0, 0), _st_point(59, 0));
        book.loading = true;
        // Errors in the data in every fourth round only: elsewhere they
        // would be most answers.
        const size_t kinds = round % 4 == 3 ? pool.size() : pool.size() - 1;
        for (int32_t row = 0; row < 40; ++row)
            for (int32_t column : {0, 1})
                book.SetValue(0, row, column, pool[random() % kinds]);
        for (int32_t row = 0; row < 60; ++row)
            book.SetValue(1, row, 0, pool[random() % kinds]);
        for (int k = 0; k < 8; ++k)
            book.SetValue(0, 40 + static_cast<int32_t>(random() % (kLastUsed - 41)), 4, pool[random() % 5]);
        book.SetValue(0, kLastUsed - 1, 4, 5.0);
        book.SetValue(0, 0, 2, keys[static_cast<size_t>(round) % keys.size()]);
        for (size_t n = 0; n < formulas.size(); ++n) {
            const auto row = static_cast<int32_t>(n);
            // The book reads a whole column written out as its rows.
            const std::string whole = std::regex_replace(formulas[n].first, std::regex("\\b([A-E]):([A-E])\\b"),
                                                         "$011:$021048576");
            ASSERT_TRUE(book.SetFormula(0, row, 7, "{=" + whole + "}")) << whole;
            ASSERT_TRUE(book.SetFormula(0, row, 8, "{=" + formulas[n].second + "}")) << formulas[n].second;
        }
        book.loading = false;
        book.engine->Rebuild();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        for (size_t n = 0; n < formulas.size(); ++n) {
            const auto row = static_cast<int32_t>(n);
            const _st_variant whole = book.Value(0, row, 7), used = book.Value(0, row, 8);
            // As texts: errors of different codes are equal values.
            EXPECT_EQ(whole.ToString(), used.ToString()) << "round " << round << ": " << formulas[n].first;
            EXPECT_EQ(whole.Type(), used.Type()) << "round " << round << ": " << formulas[n].first;
        }
    }
}

} // namespace

// An area condition whose cells all hold one truth: an array formula still
// gives one element per cell; a plain one takes the cell of its own row.
TEST(ElementwiseAreas, AnAreaConditionOfOneTruthStillGivesAnElementPerCell)
{
    EngineTest::CTestBook book;
    for (int32_t row = 0; row < 10; ++row)
        book.SetValue(0, row, 0, double(row + 1));
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"{=SUM(IF(A1:A10,1))}", 10},
        {"{=SUM(IF(A1:A10,1,0))}", 10},
        {"{=SUM(IF(A1:A10,B1:B10+1,0))}", 10},
        {"{=SUM(IF(A1:A10>20,0,2))}", 20},
        {"=SUM(IF(A1:A10,1))", 1},
    };
    for (int32_t n = 0; n < int32_t(std::size(cases)); ++n)
        ASSERT_TRUE(book.SetFormula(0, n, 2, cases[n].formula)) << cases[n].formula;
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    for (int32_t n = 0; n < int32_t(std::size(cases)); ++n)
        EXPECT_EQ(book.Value(0, n, 2), _st_variant(cases[n].value)) << cases[n].formula;
}
