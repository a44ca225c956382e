// Small random books edited at random: after every edit the recalculation
// of what the edit marked must leave every formula as a full calculation
// does. The books mix what marks a formula in different ways: ranges,
// whole columns, the other sheet, names, INDIRECT, OFFSET, INDEX, IF with
// ranges in its condition or branches, one-cell array formulas, the
// conditional aggregates and the lookups, alone or nested in the calls
// that choose among their arguments.

#include "formula/tests/EngineTestBook.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Values fill A1:D6 of both sheets, small numbers so that comparisons and
// matches go both ways; formulas stand in F:H.
constexpr int ValueRows = 6;
constexpr int ValueColumns = 4;

class CRandomBook {
public:
    explicit CRandomBook(unsigned seed) : m_random(seed) {}

    // Formulas read values and the formulas placed before them, never a
    // later one: no book holds a cycle, whose values are a matter apart.
    std::string Formula()
    {
        // One in four nests two others where IF, CHOOSE, IFERROR and
        // SUMPRODUCT decide which of them runs.
        if (Next(4) == 0) {
            const std::string first = Inner();
            const std::string second = Inner();
            switch (Next(6)) {
            case 0: return "=IF(" + Cell() + ">2," + first + "," + second + ")";
            case 1: return "=IF(" + Cell() + ">2,," + first + ")";
            case 2: return "=CHOOSE(1+MOD(" + Cell() + ",2)," + first + "," + second + ")";
            case 3: return "=IFERROR(" + first + "," + second + ")";
            case 4: return "=IF(IF(" + Cell() + ">2," + first + "," + Cell() + ")>2," + second + ",1)";
            default: return "=SUMPRODUCT(IF(" + Line() + ">2," + first + "," + second + "))";
            }
        }
        return Single();
    }

    // A formula's text without its '=', never an array formula.
    std::string Inner()
    {
        for (;;) {
            const std::string text = Single();
            if (text[0] == '=')
                return text.substr(1);
        }
    }

    std::string Single()
    {
        const auto any = [&]() -> std::string {
            if (!m_formulaCells.empty() && Next(3) == 0)
                return m_formulaCells[Next(m_formulaCells.size())];
            return Next(5) == 0 ? "Sheet2!" + Cell() : Cell();
        };
        const auto small = [&](int modulus) { return "MOD(" + any() + "," + std::to_string(modulus) + ")"; };
        switch (Next(33)) {
        case 0: return "=" + any() + "+" + any();
        case 1: return "=SUM(" + Area() + ")";
        case 2: return "=SUM(" + Column() + ":" + Column() + ")";
        case 3: return "=SUM(Sheet2!" + Area() + ")*" + any();
        case 4: return "=INDIRECT(\"A\"&(" + small(6) + "+1))";
        case 5: return "=SUM(OFFSET(A1," + small(5) + "," + small(3) + ",2,1))";
        case 6: return "=INDEX(" + Area() + ",1+" + small(2) + ")";
        case 7: return "=IF(" + any() + ">2," + any() + "," + Area() + ")";
        case 8: return "{=SUM(IF(" + Line() + ">2," + Line() + "))}";
        case 9: return "=SUMIF(" + Line() + ",\">2\"," + Line() + ")";
        case 10: return "=COUNTIF(" + Area() + "," + any() + ")";
        case 11: return "=VLOOKUP(" + any() + ",A1:C6," + std::to_string(1 + Next(3)) + ",FALSE)";
        case 12: return "=MATCH(" + any() + "," + Line() + ",0)";
        case 13: return "=Rate+" + any();
        case 14: return "=SUM(Area)+" + any();
        case 15: return "=IF(" + Line() + "," + any() + "," + any() + ")";
        case 16: return "{=MAX(IF(" + Line() + "=" + any() + "," + Line() + "))}";
        case 17: return "=IF(" + any() + ">2,," + any() + ")";
        case 18: return "=INDEX(" + Area() + ",1+" + small(2) + ",1)*2";
        case 19: return "=SUMPRODUCT((" + Line() + ">2)*" + Line() + ")";
        case 20: return "=HLOOKUP(" + any() + ",A1:D3,2,FALSE)";
        case 21: return "=SUM(INDIRECT(\"Sheet2!A1:B\"&(" + small(5) + "+1)))";
        case 22: return "=ROWS(OFFSET(A1,0,0,1+" + small(4) + ",1))+" + any();
        case 23: return "=SUMIFS(" + Line() + "," + Line() + ",\">1\"," + Line() + ",\"<5\")";
        case 24: return "=SUM(INDEX(A1:D6,0,1+" + small(4) + "))";
        case 25: return "=SUM(INDEX(A1:D6,1+" + small(6) + ",0))";
        case 26: return "=COUNTIF(Sheet2!" + Area() + ",\">\"&" + any() + ")";
        case 27: return "=IFERROR(1/" + any() + "," + any() + ")";
        case 28: return "=CHOOSE(1+" + small(3) + "," + any() + "," + any() + "," + Cell() + ")";
        case 29: return "=SUM(OFFSET(Sheet2!A1," + small(4) + ",0,2,2))";
        case 30: return "=LOOKUP(" + any() + "," + Line() + "," + Line() + ")";
        case 31: return "=INDEX((" + Area() + "," + Area() + "),1,1,1+" + small(2) + ")";
        default: return "=IF(" + any() + "," + Area() + "," + any() + ")";
        }
    }

    // A formula among the values, read by the others: it reads only values
    // of the other sheet, which holds none.
    std::string FormulaAmongValues()
    {
        return Next(2) == 0 ? "=Sheet2!" + Cell() + "*2" : "=SUM(Sheet2!" + Area() + ")";
    }

    void Read(const std::string& cell) { m_formulaCells.push_back(cell); }
    unsigned Next(size_t bound) { return static_cast<unsigned>(m_random() % bound); }

    static std::string ColumnName(int column) { return std::string(1, char('A' + column)); }
    static std::string CellName(int32_t row, int32_t column) { return ColumnName(column) + std::to_string(row + 1); }

private:
    std::string Column() { return ColumnName(int(Next(ValueColumns))); }
    std::string Cell() { return CellName(int32_t(Next(ValueRows)), int32_t(Next(ValueColumns))); }
    std::string Area()
    {
        const int column = int(Next(ValueColumns));
        const int row = int(Next(ValueRows));
        return CellName(row, column) + ":" +
               CellName(std::min(row + int(Next(3)), ValueRows - 1), std::min(column + int(Next(2)), ValueColumns - 1));
    }
    // Three cells of one column.
    std::string Line()
    {
        const int column = int(Next(ValueColumns));
        const int row = int(Next(ValueRows - 2));
        return CellName(row, column) + ":" + CellName(row + 2, column);
    }

    std::mt19937 m_random;
    std::vector<std::string> m_formulaCells;
};

struct CPlaced {
    uint16_t sheet;
    int32_t row;
    int32_t column;
    std::string text;
};

// The first edit whose recalculation differs from a full one, with the
// book and the edits that led there; empty when none does.
std::string FirstDifference(unsigned seed, int edits)
{
    CRandomBook random(seed);
    EngineTest::CTestBook book;
    book.loading = true;
    for (uint16_t sheet = 0; sheet < 2; ++sheet)
        for (int32_t row = 0; row < ValueRows; ++row)
            for (int32_t column = 0; column < ValueColumns; ++column)
                if (random.Next(6) != 0)
                    book.SetValue(sheet, row, column, double(random.Next(6)));
    book.SetNameFormula(u"Rate", "=Sheet1!$A$1*2");
    book.SetNameFormula(u"Area", "=Sheet2!$A$1:$B$4");
    std::vector<CPlaced> placed;
    const auto place = [&](uint16_t sheet, int32_t row, int32_t column, const std::string& text) {
        for (const CPlaced& p : placed)
            if (p.sheet == sheet && p.row == row && p.column == column)
                return false;
        if (!book.SetFormula(sheet, row, column, text))
            return false;
        placed.push_back({sheet, row, column, text});
        return true;
    };
    const unsigned count = 4 + random.Next(8);
    for (unsigned k = 0; k < count; ++k) {
        const uint16_t sheet = random.Next(4) == 0 ? 1 : 0;
        const int32_t row = int32_t(random.Next(8));
        const int32_t column = 5 + int32_t(random.Next(3));
        if (place(sheet, row, column, random.Formula()) && sheet == 0)
            random.Read(CRandomBook::CellName(row, column));
    }
    book.Open();
    const auto values = [&] {
        std::vector<std::string> shown;
        for (const CPlaced& p : placed)
            shown.push_back(Utils::ToUtf8(book.Value(p.sheet, p.row, p.column).ToString()));
        return shown;
    };
    std::string log;
    for (int edit = 0; edit < edits; ++edit) {
        const uint16_t sheet = random.Next(4) == 0 ? 1 : 0;
        const int32_t row = int32_t(random.Next(ValueRows + 1));
        const int32_t column = int32_t(random.Next(ValueColumns));
        const std::string where = "Sheet" + std::to_string(sheet + 1) + "!" + CRandomBook::CellName(row, column);
        const unsigned kind = random.Next(10);
        if (kind == 0 && sheet == 0) {
            const std::string text = random.FormulaAmongValues();
            book.SetFormula(sheet, row, column, text);
            placed.push_back({sheet, row, column, text});
            log += " " + where + " " + text;
        } else if (kind == 1) {
            book.SetValue(sheet, row, column, _st_variant());
            log += " " + where + " cleared";
        } else if (kind == 2) {
            const int32_t below = 8 + edit;
            const std::string text = random.Formula();
            if (place(0, below, 5, text))
                random.Read(CRandomBook::CellName(below, 5));
            log += " Sheet1!" + CRandomBook::CellName(below, 5) + " " + text;
        } else {
            const double value = double(random.Next(6));
            book.SetValue(sheet, row, column, value);
            log += " " + where + "=" + std::to_string(int(value));
        }
        book.engine->Calculate();
        const std::vector<std::string> marked = values();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        const std::vector<std::string> full = values();
        for (size_t k = 0; k < full.size(); ++k) {
            if (marked[k] == full[k])
                continue;
            std::string text = "seed " + std::to_string(seed) + ", edits:" + log + "\n" + placed[k].text + " shows " +
                               marked[k] + ", a full calculation " + full[k] + "; the book:";
            for (const CPlaced& p : placed)
                text += "\n  Sheet" + std::to_string(p.sheet + 1) + "!" + CRandomBook::CellName(p.row, p.column) + " " + p.text;
            return text;
        }
    }
    return {};
}

} // namespace

TEST(MarkedRecalculationRandom, EveryEditMatchesAFullCalculation)
{
    for (unsigned seed = 0; seed < 250; ++seed) {
        const std::string difference = FirstDifference(seed, 30);
        ASSERT_TRUE(difference.empty()) << difference;
    }
}
