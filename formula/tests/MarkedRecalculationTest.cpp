// Recalculation after a change visits only the formulas the change marks:
// every value must still match a full recalculation, and formulas the change
// does not reach must not be evaluated.

#include "formula/tests/EngineTestBook.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

struct Cell {
    int32_t row;
    int32_t column;
};

// A1:A4 constants, and formulas reading them through every kind of
// precedent: a cell, a formula, a range, a cell that does not exist yet, IF
// branches and references built at run time.
const std::vector<std::pair<Cell, std::string>> Formulas = {
    {{0, 1}, "=A1*2"},                  // B1: a cell
    {{1, 1}, "=B1+1"},                  // B2: a formula
    {{2, 1}, "=SUM(A1:A4)"},            // B3: a range
    {{3, 1}, "=A6+1"},                  // B4: a cell created later
    {{4, 1}, "=IF(A2,B2,B3)"},          // B5: dynamic, through IF
    {{5, 1}, "=SUM(INDIRECT(\"A\"&A3))"},  // B6: dynamic, by text
    {{6, 1}, "=SUM(OFFSET(A1,A4,0,2,1))"}, // B7: dynamic area
    {{7, 1}, "=SUM(B1:B3)+C9"},         // B8: a range of formulas; C9 added later
    {{8, 1}, "=A9*3"},                  // B9: reads nothing that changes
};

std::vector<std::u16string> Values(const EngineTest::CTestBook& book)
{
    std::vector<std::u16string> values;
    for (const auto& [cell, text] : Formulas)
        values.push_back(book.Value(0, cell.row, cell.column).ToString());
    values.push_back(book.Value(0, 8, 2).ToString());
    return values;
}

class MarkedRecalculation : public ::testing::Test {
protected:
    MarkedRecalculation()
    {
        book.loading = true;
        for (int32_t row = 0; row < 4; ++row)
            book.SetValue(0, row, 0, double(row + 1));
        book.SetValue(0, 8, 0, 7.0);
        for (const auto& [cell, text] : Formulas)
            book.SetFormula(0, cell.row, cell.column, text);
        book.loading = false;
        book.engine->Rebuild();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    }

    // The change's own recalculation must leave what a full one gives.
    void ExpectSameAsFull(const std::string& step)
    {
        book.engine->Calculate();
        const std::vector<std::u16string> marked = Values(book);
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        const std::vector<std::u16string> full = Values(book);
        for (size_t k = 0; k < full.size(); ++k)
            EXPECT_EQ(Utils::ToUtf8(marked[k]), Utils::ToUtf8(full[k])) << step << ", formula " << k;
    }

    EngineTest::CTestBook book;
};

} // namespace

TEST_F(MarkedRecalculation, EveryKindOfPrecedentFollowsAChange)
{
    struct Step {
        const char* what;
        int32_t row;
        int32_t column;
        double value;
        const char* formula;
    };
    const std::vector<Step> steps = {
        {"A1 changed", 0, 0, 10, nullptr},
        {"A2 made false", 1, 0, 0, nullptr},
        {"A2 made true", 1, 0, 1, nullptr},
        {"A3 names another row", 2, 0, 2, nullptr},
        {"the row INDIRECT reads changed", 1, 0, 5, nullptr},
        {"A4 moves the OFFSET area", 3, 0, 2, nullptr},
        {"a cell inside the OFFSET area", 2, 0, 4, nullptr},
        {"A6 created", 5, 0, 100, nullptr},
        {"A6 changed", 5, 0, 200, nullptr},
        {"C9 added", 8, 2, 0, "=A1+A6"},
        {"A1 after the formula was added", 0, 0, 3, nullptr},
        {"A6 after the formula was added", 5, 0, 1, nullptr},
        {"B2 replaced by a value", 1, 1, 50, nullptr},
        {"the value that replaced B2 changed", 1, 1, 60, nullptr},
        {"A1 after a formula was removed", 0, 0, 4, nullptr},
        {"B2 a formula again", 1, 1, 0, "=A1-1"},
        {"A1 once more", 0, 0, 8, nullptr},
    };
    for (const Step& step : steps) {
        if (step.formula != nullptr)
            ASSERT_TRUE(book.SetFormula(0, step.row, step.column, step.formula)) << step.what;
        else
            book.SetValue(0, step.row, step.column, step.value);
        ExpectSameAsFull(step.what);
    }
    EXPECT_EQ(book.Value(0, 7, 1).ToDouble(), 16 + 7 + (8 + 5 + 4 + 2) + (8 + 1));  // B8
}

TEST_F(MarkedRecalculation, EvaluatesOnlyTheDependents)
{
    book.engine->Calculate();  // settles the dependents after the full calculation
    const uint32_t unrelated = book.FormulaAt(0, 8, 1)->evaluations;
    const uint32_t offsetReader = book.FormulaAt(0, 6, 1)->evaluations;
    const uint32_t reader = book.FormulaAt(0, 0, 1)->evaluations;
    book.SetValue(0, 0, 0, 11.0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 1).ToDouble(), 23);
    EXPECT_EQ(book.FormulaAt(0, 0, 1)->evaluations, reader + 1);
    EXPECT_EQ(book.FormulaAt(0, 8, 1)->evaluations, unrelated);
    EXPECT_EQ(book.FormulaAt(0, 6, 1)->evaluations, offsetReader);  // its area is A5:A6
    book.engine->Calculate();
    EXPECT_EQ(book.FormulaAt(0, 0, 1)->evaluations, reader + 1);  // nothing changed since
}

TEST_F(MarkedRecalculation, ReaderBeforeItsPrecedentInTheOrder)
{
    // Added after the book is open: the reader stands before what it reads
    // until a calculation finds it pending.
    ASSERT_TRUE(book.SetFormula(0, 0, 4, "=SUM(F1:F3)+G1"));  // E1
    ASSERT_TRUE(book.SetFormula(0, 1, 5, "=A1*100"));         // F2
    ASSERT_TRUE(book.SetFormula(0, 0, 6, "=F2+1"));           // G1
    book.engine->Calculate();
    book.engine->Calculate();
    for (double value : {2.0, 3.0}) {
        book.SetValue(0, 0, 0, value);
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 0, 4).ToDouble(), 2 * value * 100 + 1);
    }
}

// A formula read by text (INDIRECT) that is replaced by a value leaves its
// reader's found precedents at once, as its owner may free it: the reader
// follows the cell's values from then on.
TEST_F(MarkedRecalculation, AFormulaReadByTextLeavesItsReaderWhenItGoes)
{
    ASSERT_TRUE(book.SetFormula(0, 0, 3, "=A1*2"));                   // D1
    ASSERT_TRUE(book.SetFormula(0, 1, 3, "=INDIRECT(\"D1\")+1"));     // D2
    book.engine->Calculate();
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 3).ToDouble(), 3);
    const CFormula* gone = book.FormulaAt(0, 0, 3);
    const CFormula& reader = *book.FormulaAt(0, 1, 3);
    book.SetValue(0, 0, 3, 5.0);
    for (const CalculationEngine::CPrecedent& p : book.engine->DynamicPrecedents(reader))
        EXPECT_FALSE(p.kind == CalculationEngine::CPrecedent::KindFormula && p.formula == gone);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 3).ToDouble(), 6);
    book.SetValue(0, 0, 3, 7.0);
    ExpectSameAsFull("the value that replaced the formula changed");
    EXPECT_EQ(book.Value(0, 1, 3).ToDouble(), 8);
}

// The reader lists are built for a book whose formulas read more cells than
// it has formulas: one formula reading forty cells, so that the list table
// outgrows the room made for it before the count ends. Each cell's change
// reaches the formula through its own list, once.
TEST(MarkedRecalculationLists, MoreCellsReadThanFormulasHeld)
{
    EngineTest::CTestBook book;
    book.loading = true;
    std::string text = "=A1";
    for (int32_t row = 0; row < 40; ++row) {
        book.SetValue(0, row, 0, double(row + 1));
        if (row > 0)
            text += "+A" + std::to_string(row + 1);
    }
    book.SetFormula(0, 0, 1, text);  // B1
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    ASSERT_EQ(book.Value(0, 0, 1).ToDouble(), 820);
    book.engine->Calculate();  // the lists, with the order just learnt
    double sum = 820;
    for (int32_t row : {0, 17, 38, 39, 1}) {
        const uint32_t before = book.FormulaAt(0, 0, 1)->evaluations;
        sum += 1000 - (row + 1);
        book.SetValue(0, row, 0, 1000.0);
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 0, 1).ToDouble(), sum) << "A" << row + 1;
        EXPECT_EQ(book.FormulaAt(0, 0, 1)->evaluations, before + 1) << "A" << row + 1;
    }
}

// Every range a conditional sum reads is followed, its sum range as much as
// its criteria ranges: a value edited in either recalculates the sum.
TEST(MarkedRecalculationLists, ConditionalSumsFollowEveryRangeTheyRead)
{
    const std::vector<std::string> formulas = {
        "=SUMIFS(B2:E2,B5:E5,\">=1%\",B4:E4,\">1%\")",
        "=SUMIFS(B2:E2,B5:E5,\">=1%\")",
        "=SUMIF(B5:E5,\">=1%\",B2:E2)",
    };
    for (const std::string& text : formulas) {
        EngineTest::CTestBook book;
        book.loading = true;
        for (int32_t column = 1; column <= 4; ++column) {
            book.SetValue(0, 1, column, double(column * 100));  // B2:E2 summed
            book.SetValue(0, 3, column, 0.02);                  // B4:E4
            book.SetValue(0, 4, column, 0.02);                  // B5:E5
        }
        book.SetFormula(0, 9, 0, text);  // A10
        book.loading = false;
        book.engine->Rebuild();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        book.engine->Calculate();
        ASSERT_EQ(book.Value(0, 9, 0).ToDouble(), 1000) << text;
        // C2 in the sum range, then D5 out of the criteria.
        book.SetValue(0, 1, 2, 250.0);
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 9, 0).ToDouble(), 1050) << text << ": the sum range";
        book.SetValue(0, 4, 3, 0.0);
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 9, 0).ToDouble(), 750) << text << ": a criteria range";
    }
}

// Cells a formula reads only as it runs (the branches of IF, the cell a
// lookup returns from) are followed as they are read, on every route: a
// condition that is no single truth (a mixed range or array) runs both
// branches into IF's own call, an IF written with an omitted argument
// runs as a plain call, and HLOOKUP returns from another row as VLOOKUP
// does from another column. Each case's value cells are edited in turn,
// and every formula must show what a full calculation gives.
TEST(MarkedRecalculationLists, CellsReadAsAFormulaRunsFollowEveryEdit)
{
    struct Case {
        std::vector<std::pair<const char*, double>> values;
        std::vector<std::pair<const char*, const char*>> formulas;
    };
    const std::vector<Case> cases = {
        // The mixed condition of an array formula: both branches, and IF
        // picks element by element.
        {{{"F1", 1}, {"F2", 2}, {"F3", 1}, {"G1", 10}, {"G2", 20}, {"G3", 30}},
         {{"B1", "{=SUM(IF(F1:F3=1,G1:G3))}"}, {"B2", "{=MAX(IF(F1:F3=F1,G1:G3))}"}}},
        // An array constant as condition, outside and inside an array formula.
        {{{"A1", 3}}, {{"B1", "=IF({TRUE,FALSE},A1,5)"}, {"B2", "{=IF({TRUE,FALSE},A1,5)}"}}},
        // The then-branch omitted: IF evaluates as a plain call.
        {{{"G1", 100}, {"G2", 400}, {"G3", 500}, {"H1", 1}, {"H2", 2}, {"H3", 3}},
         {{"B1", "{=SUM(IF(G1:G3>300,,H1:H3))}"}, {"B2", "=SUM(IF(G1>300,,H1:H3))"}, {"B3", "=IF(G1>300,,H1)"},
          {"B4", "=IF(G1>300,,SUM(H2,H3))"}}},
        // The condition of an IF inside another's branch is read by no
        // call: a cell, a range of one truth, inside SUMPRODUCT. The
        // conditions come first, edited while the outer IF still runs.
        {{{"B1", 1}, {"B2", 1}, {"A1", 1}, {"C1", 10}, {"D1", 20}},
         {{"F1", "=IF(A1,IF(B1,C1,D1),0)"}, {"F2", "=IF(A1,IF(B1:B2,C1,D1),0)"}, {"F3", "=IF(A1,,IF(B1,C1,D1))"},
          {"F4", "=SUMPRODUCT(IF(A1,IF(B2,C1:D1,0),0))"}, {"F5", "=IF(A1,IF(B1,,D1),C1)"}}},
        // A zero last factor ends the product unread by its call; raised
        // from 0, it must reach the formula.
        {{{"B1", 0}, {"C1", 10}, {"A1", 1}},
         {{"F1", "=IF(A1,C1*B1,0)"}, {"F2", "=IF(A1,SUM(C1)*B1,0)"}}},
        // The row returned from, as the result and as an operand.
        {{{"A1", 1}, {"B1", 2}, {"C1", 3}, {"A2", 10}, {"B2", 20}, {"C2", 30}, {"E1", 2}},
         {{"F1", "=HLOOKUP(E1,A1:C2,2,FALSE)"}, {"F2", "=HLOOKUP(E1,A1:C2,2,FALSE)*2"}}},
    };
    const auto at = [](const char* text) { return _st_range::FromText(text).first; };
    for (const Case& c : cases) {
        EngineTest::CTestBook book;
        book.loading = true;
        for (const auto& [cell, value] : c.values)
            book.SetValue(0, at(cell).row, at(cell).column, value);
        for (const auto& [cell, text] : c.formulas)
            ASSERT_TRUE(book.SetFormula(0, at(cell).row, at(cell).column, text)) << text;
        book.Open();
        const auto values = [&] {
            std::vector<std::string> shown;
            for (const auto& [cell, text] : c.formulas)
                shown.push_back(Utils::ToUtf8(book.Value(0, at(cell).row, at(cell).column).ToString()));
            return shown;
        };
        // Each cell one up, then each 0: every formula's value moves.
        for (const bool zero : {false, true})
            for (const auto& [cell, value] : c.values) {
                book.SetValue(0, at(cell).row, at(cell).column, zero ? 0.0 : value + 1);
                book.engine->Calculate();
                const std::vector<std::string> marked = values();
                book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
                const std::vector<std::string> full = values();
                for (size_t k = 0; k < full.size(); ++k)
                    EXPECT_EQ(marked[k], full[k]) << c.formulas[k].second << " after " << cell << (zero ? " made 0" : " raised");
            }
    }
}
