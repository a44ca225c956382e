// The conditional functions answer equality criteria through an index of
// the criteria area shared by every formula over it. Two live books get the
// same cells and the same edits: one answers through the index, the other
// scans its cells as a book without the index does. After every edit each
// formula must hold the same value in both, to the last bit.

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/BookImpl.h"
#include "workbook/extractors/Editing.h"

#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Rows.h"
#include "model/Sheets.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace WorkbookTest {

namespace {

// Keys of every kind the criteria tell apart: numbers near and far from
// each other, text in both cases and outside ASCII, text that reads as a
// number, Booleans, errors, a blank, text with wildcard characters and keys
// that formulas give.
const char16_t* const kCriteriaKeys[] = {
    u"5",     u"5.00000005", u"apple", u"APPLE", u"TRUE",       u"=NA()", u"=1/0", u"7",    u"=\"7\"",
    u"1E+12", u"",           u"0",     u"FALSE", u"ÄPFEL",      u"äpfel", u"a*",   u"5.0000002",
    u"=B1",   u"apple",      u"4.99999995",      u"3",          u"7",     u"pear", u"=\"5\"",
    u"1000000000000",        u"TRUE",  u"0",     u"=A3",        u"5",     u"ApPlE",
    u"ap~le", u"*",           u"=\"\"",
};
constexpr int kCriteriaKeyRows = static_cast<int>(std::size(kCriteriaKeys));

// The criteria the formulas of each row take from column D: values that
// the index answers and others (comparisons, blanks) that it leaves to the
// scan. "<>" is answered by the cells its equality meets: text that reads
// as 7 is equal to 7, yet not excluded by "<>7". Wildcard patterns are
// counted over the area's distinct texts: they ignore case, '~' takes the
// next character literally, "*" meets the empty text and numbers never.
const char16_t* const kCriteriaTexts[] = {
    u"5",  u"apple", u"TRUE",  u"=NA()", u"=1/0", u"5.00000005", u"1E+12",   u"=\"7\"", u"a*",
    u">3", u"",      u"=A3",   u"FALSE", u"äPFEL", u"0",         u"=\"=5\"", u"<>apple", u"7",
    u"<>7", u"<>#N/A", u"<>TRUE", u"~*", u"ap~~*", u"?P*", u"*", u"<>*e*", u"*5*",
};
constexpr int kCriteriaTextRows = static_cast<int>(std::size(kCriteriaTexts));

// Comparisons, which the area's numbers and texts in order answer: numbers
// at and within the tolerance of a key, texts in both cases and outside
// ASCII, and comparisons with a blank, a Boolean or an error, which only
// the scan answers.
const char16_t* const kComparisonTexts[] = {
    u">5",     u">=5",      u"<5",  u"<=5",   u">4.99999995", u"<5.00000005", u">=5.0000002", u"<=0",    u">apple",
    u">=APPLE", u"<apple", u"<=ÄPFEL", u"<",   u">1E+12",     u"<a*",         u">=TRUE",      u">#N/A", u"<=7",
};

// Criteria arrays of comparisons with every key of the area, in rows below
// the keys.
const char16_t* const kComparisonArrays[] = {
    u"=SUMPRODUCT(COUNTIF($A$1:$A$40,\">\"&$A$1:$A$40))",
    u"=SUMPRODUCT(COUNTIF($A$1:$A$40,\"<=\"&$A$1:$A$40))",
    u"=SUMPRODUCT(SUMIF($A$1:$A$40,\"<\"&$A$1:$A$40,$B$1:$B$40))",
    u"=SUMPRODUCT(COUNTIFS($A$1:$A$40,\">=\"&$A$1:$A$40))",
    u"=SUMPRODUCT(SUMIFS($B$1:$B$40,$A$1:$A$40,\">\"&$A$1:$A$40))",
    u"=SUMPRODUCT(IFERROR(AVERAGEIF($A$1:$A$40,\"<=\"&$A$1:$A$40,$B$1:$B$40),0))",
};

std::u16string DecimalText(int n) { return Utils::DecodeUtf8(std::to_string(n)); }

} // namespace

class CriteriaIndexEdits : public CWorkbookFixture {
protected:
    CriteriaIndexEdits() : indexed(*app->AddBook()), scanned(*app->AddBook())
    {
        WbLib::CBookImpl::Of(&scanned)->CriteriaCache().SetEnabled(false);
        WbLib::CBookImpl::Of(&scanned)->ColumnRuns().SetEnabled(false);
    }

    static Spreadsheet::Datasheet& SheetOf(Spreadsheet::Book& book, uint32_t sheet = 0)
    {
        return static_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(sheet));
    }

    // The same user edit in both books.
    void Type(int row, int column, const std::u16string& text, uint32_t sheet = 0)
    {
        for (Spreadsheet::Book* book : {&indexed, &scanned}) {
            const _st_address cell(SheetOf(*book, sheet).SheetIndex(), {row, column});
            ASSERT_TRUE(SpreadsheetExtractors::SetCellText(cell, *book, text)) << row << ":" << column;
        }
    }
    // A second worksheet in both books, as the user adds one.
    void AddSecondSheet(const std::u16string& name)
    {
        for (Spreadsheet::Book* book : {&indexed, &scanned}) {
            uint16_t free = 0;
            while (book->GetSheets().Item(free))
                ++free;
            auto added =
                Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book, free));
            added->SetName(name);
            book->GetSheets().Add(added.Get());
        }
    }
    void Both(const std::function<void(Spreadsheet::Datasheet&)>& edit)
    {
        edit(SheetOf(indexed));
        edit(SheetOf(scanned));
    }

    static _st_variant ValueAt(Spreadsheet::Book& book, int row, int column)
    {
        const Spreadsheet::Cell* cell = SheetOf(book).GetCell(row, column, false);
        return cell ? cell->Value() : _st_variant();
    }
    static bool Same(const _st_variant& a, const _st_variant& b)
    {
        if (a.Type() != b.Type())
            return false;
        if (!a.IsNumber())
            return a == b;
        const double x = a.ToDouble(), y = b.ToDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }

    void Fill(const char16_t* const* criteriaTexts = kCriteriaTexts, int criteriaRows = kCriteriaTextRows)
    {
        for (int row = 0; row < kCriteriaKeyRows; ++row) {
            Type(row, 0, kCriteriaKeys[row]);
            Type(row, 1, DecimalText(row + 1));  // B: 1..30
            Type(row, 2, row % 3 == 0 ? u"y" : u"x");
        }
        // A text and an error among the values summed.
        Type(3, 1, u"text");
        Type(18, 1, u"=1/0");
        for (int row = 0; row < criteriaRows; ++row) {
            Type(row, 3, criteriaTexts[row]);
            const std::u16string d = u"$D" + DecimalText(row + 1);
            const char16_t* const formulas[] = {
                u"=SUMIF($A$1:$A$40,", u"=COUNTIF($A$1:$A$40,", u"=AVERAGEIF($A$1:$A$40,",
                u"=SUMIFS($B$1:$B$40,$A$1:$A$40,", u"=COUNTIFS($C$1:$C$40,\"x\",$A$1:$A$40,",
                u"=AVERAGEIFS($B$1:$B$40,$C$1:$C$40,\"<>y\",$A$1:$A$40,",
            };
            const char16_t* const tails[] = {u",$B$1:$B$40)", u")", u",$B$1:$B$40)", u",$C$1:$C$40,\"x\")", u")", u")"};
            for (int k = 0; k < 6; ++k)
                Type(row, 4 + k, formulas[k] + d + tails[k]);
        }
    }

    // Every cell of both books' first sheet, the formulas' values above
    // all; at least the given number of formulas, from the given column on,
    // must have a value.
    void ExpectSameValues(const std::string& step, int firstFormulaColumn, int minimumFormulas)
    {
        int formulas = 0;
        for (int row = 0; row < 45; ++row) {
            for (int column = 0; column < 10; ++column) {
                const _st_variant a = ValueAt(indexed, row, column), b = ValueAt(scanned, row, column);
                EXPECT_TRUE(Same(a, b)) << step << ": row " << row + 1 << " column " << column + 1;
                formulas += column >= firstFormulaColumn && !a.IsEmpty();
            }
        }
        EXPECT_GE(formulas, minimumFormulas) << step;
    }

    Spreadsheet::Book& indexed;
    Spreadsheet::Book& scanned;
};

TEST_F(CriteriaIndexEdits, EveryEditGivesTheScansValues)
{
    // Three of the criteria rows go with the rows deleted at the end.
    const int formulas = (kCriteriaTextRows - 3) * 6;
    const auto compare = [&](const std::string& step) { ExpectSameValues(step, 4, formulas); };
    Fill();
    compare("filled");
    const struct {
        const char* step;
        int row, column;
        const char16_t* text;
    } edits[] = {
        {"a key changes kind", 0, 0, u"apple"},
        {"a summed value", 2, 1, u"100"},
        {"the error summed goes", 18, 1, u"1"},
        {"a key is cleared", 11, 0, u""},
        {"a key moves within the tolerance", 19, 0, u"5.00000009"},
        {"a criterion changes", 0, 3, u"7"},
        {"a key's precedent", 0, 1, u"apple"},
        {"a text key becomes a number", 8, 0, u"7"},
        {"the second criteria column", 4, 2, u"y"},
        {"a key becomes an error", 22, 0, u"=NA()"},
        // A key formula made after the conditional formulas stands behind
        // them in the calculation order: when its precedent changes, they
        // find it not yet calculated.
        {"a key formula made late", 24, 0, u"=B3&\"\""},
        {"the late key's precedent", 2, 1, u"5"},
        {"a new key below the keys", 35, 0, u"5"},
        {"its value", 35, 1, u"1000"},
    };
    for (const auto& edit : edits) {
        Type(edit.row, edit.column, edit.text);
        compare(edit.step);
    }
    Both([](Spreadsheet::Datasheet& sheet) { sheet.GetRows().InsertRange(4, 2); });
    compare("rows inserted inside the keys");
    Type(4, 0, u"apple");
    Type(5, 0, u"5");
    Type(5, 1, u"50");
    compare("keys typed into the new rows");
    Both([](Spreadsheet::Datasheet& sheet) { sheet.GetRows().RemoveRange(1, 3); });
    compare("rows deleted inside the keys");
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    compare("full calculation");
}

TEST_F(CriteriaIndexEdits, ComparisonsGiveTheScansValues)
{
    Fill(kComparisonTexts, static_cast<int>(std::size(kComparisonTexts)));
    for (int k = 0; k < static_cast<int>(std::size(kComparisonArrays)); ++k)
        Type(40 + k % 5, 4 + k / 5, kComparisonArrays[k]);
    const int formulas = static_cast<int>(std::size(kComparisonTexts)) * 6 + static_cast<int>(std::size(kComparisonArrays));
    const auto compare = [&](const std::string& step) { ExpectSameValues(step, 4, formulas); };
    compare("filled");
    const struct {
        const char* step;
        int row, column;
        const char16_t* text;
    } edits[] = {
        {"a number key within the tolerance", 19, 0, u"5.00000009"},
        {"a text key changes case", 2, 0, u"Apple"},
        {"a number key becomes text", 0, 0, u"zebra"},
        {"a key becomes an error", 6, 0, u"=1/0"},
        {"a key is cleared", 9, 0, u""},
        {"a summed value", 16, 1, u"100"},
        {"a comparison changes", 1, 3, u"<=apple"},
    };
    for (const auto& edit : edits) {
        Type(edit.row, edit.column, edit.text);
        compare(edit.step);
    }
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    compare("full calculation");
}

// Sums over comparisons whose values cancel or sit beside a far larger
// one: the total a formula shows must be the scan's, whether it was read
// by the first calculation or answered later from the area's values.
TEST_F(CriteriaIndexEdits, ComparisonSumsOfCancellingValuesAreTheScans)
{
    const char16_t* const values[] = {u"1E+16", u"1", u"-1E+16", u"0.1", u"0.2", u"-0.3", u"1E+300", u"1",
                                      u"-1E+300", u"3.3", u"1E-5", u"-7.7", u"1E+16", u"-1", u"-1E+16",
                                      u"0.7", u"123456789.123", u"-123456789", u"2.5", u"-2.5"};
    for (int row = 0; row < 20; ++row) {
        Type(row, 0, DecimalText(20 - row));  // keys descend: the sorted order is not the row order
        Type(row, 1, values[row]);
    }
    const char16_t* const formulas[] = {
        u"=SUMIF($A$1:$A$20,\">0\",$B$1:$B$20)",       u"=SUMIF($A$1:$A$20,\"<=20\",$B$1:$B$20)",
        u"=SUMIFS($B$1:$B$20,$A$1:$A$20,\">=1\")",      u"=AVERAGEIF($A$1:$A$20,\"<21\",$B$1:$B$20)",
        u"=SUMIF($A$1:$A$20,\">5\",$B$1:$B$20)",       u"=SUMIF($A$1:$A$20,\"<15\",$B$1:$B$20)",
        u"=SUMPRODUCT(SUMIF($A$1:$A$20,\">\"&$A$1:$A$20,$B$1:$B$20))",
        u"=SUMPRODUCT(SUMIF($A$1:$A$20,\"<=\"&$A$1:$A$20,$B$1:$B$20))",
    };
    for (int k = 0; k < static_cast<int>(std::size(formulas)); ++k)
        Type(k, 4, formulas[k]);
    ExpectSameValues("filled", 4, 8);
    Type(1, 1, u"2");
    ExpectSameValues("a summed value", 4, 8);
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    ExpectSameValues("full calculation", 4, 8);
}

// Sums, averages and counts over comparisons and "<>" in random books,
// with counts of wildcard patterns: keys of numbers near each other and
// texts, summed values that are whole numbers (which the area's sorted
// values, or its total less the cells "<>" fails, sum), and in some rounds
// fractions, magnitudes whose sum passes 2^53, texts that read as numbers, Booleans, errors and blanks.
// Every formula must hold the scan's value to the last bit.
TEST_F(CriteriaIndexEdits, ComparisonSumsOfRandomBooksAreTheScans)
{
    const char16_t* const keys[] = {u"1", u"2", u"3", u"2.00000005", u"-4", u"0", u"apple", u"Pear", u"", u"zz",
                                    u"10", u"=\"7\"", u"TRUE", u"a*", u"=\"\""};
    const char16_t* const wholeValues[] = {u"1", u"-3", u"40", u"0", u"123456789", u"-17", u"", u"2"};
    const char16_t* const otherValues[] = {u"0.1",   u"0.7",  u"-3.3", u"1E+16",  u"-1E+16", u"9007199254740991",
                                           u"=\"5\"", u"TRUE", u"=1/0", u"=NA()", u"text"};
    const char16_t* const operators[] = {u">", u">=", u"<", u"<=", u"<>"};
    // Counted over the keys' distinct texts.
    const char16_t* const patterns[] = {u"*p*", u"a~*", u"?", u"<>*e*", u"*"};
    std::mt19937 random(17);
    constexpr int kFormulas = 10;
    for (int round = 0; round < 24; ++round) {
        // The formulas go while the cells are filled, so that each is
        // calculated once the book is whole.
        for (int k = 0; k < kFormulas; ++k)
            Type(40 + k / 2, 4 + k % 2, u"");
        for (int row = 0; row < 40; ++row) {
            Type(row, 0, keys[random() % std::size(keys)]);
            // Rounds 0, 3, 6, ... sum whole numbers only; in the others
            // fractions and large magnitudes are added in the area's order.
            const bool other = round % 3 != 0 && random() % 4 == 0;
            Type(row, 1, other ? otherValues[random() % std::size(otherValues)]
                               : wholeValues[random() % std::size(wholeValues)]);
        }
        const std::u16string op = operators[round % std::size(operators)];
        const std::u16string pattern = patterns[round % std::size(patterns)];
        const std::u16string criteria = u"\"" + op + u"\"&$A$1:$A$40";
        const std::u16string formulas[kFormulas] = {
            u"=SUMPRODUCT(SUMIF($A$1:$A$40," + criteria + u",$B$1:$B$40))",
            u"=SUMPRODUCT(SUMIFS($B$1:$B$40,$A$1:$A$40," + criteria + u"))",
            u"=SUMPRODUCT(IFERROR(AVERAGEIF($A$1:$A$40," + criteria + u",$B$1:$B$40),0))",
            u"=SUMPRODUCT(IFERROR(AVERAGEIFS($B$1:$B$40,$A$1:$A$40," + criteria + u"),0))",
            u"=SUMIF($A$1:$A$40,\"" + op + u"2\",$B$1:$B$40)",
            u"=SUMIF($A$1:$A$40,\"" + op + u"b\",$B$1:$B$40)",
            u"=AVERAGEIF($A$1:$A$40,\"" + op + u"1\",$B$1:$B$40)",
            u"=SUMIFS($B$1:$B$40,$A$1:$A$40,\"" + op + u"0\")",
            u"=SUMPRODUCT(COUNTIFS($A$1:$A$40," + criteria + u"))",
            u"=COUNTIF($A$1:$A$40,\"" + pattern + u"\")+COUNTIFS($A$1:$A$40,\"" + pattern + u"\")",
        };
        for (int k = 0; k < kFormulas; ++k)
            Type(40 + k / 2, 4 + k % 2, formulas[k]);
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 4);
        Type(static_cast<int>(random() % 40), 1, wholeValues[random() % std::size(wholeValues)]);
        ExpectSameValues(step + ", a summed value", 4, 4);
    }
}

// Several criteria, comparisons among them, filled down so that each row
// compares with its own keys: the index walks the run of the comparison
// that selects the fewest and tests the others by their ranks (an equality
// by its cell). Keys of every kind, summed values with fractions and large
// magnitudes whose order of adding shows, whole columns; after each round a
// key and a summed value change. Every formula holds the scan's value.
TEST_F(CriteriaIndexEdits, SeveralComparisonsOfRandomBooksAreTheScans)
{
    const char16_t* const keys[] = {u"1",    u"2",    u"3",  u"2.00000005", u"-4",   u"0",    u"apple", u"Pear",
                                    u"",     u"zz",   u"10", u"=\"7\"",     u"TRUE", u"=NA()", u"3/5/2021", u"APPLE"};
    const char16_t* const values[] = {u"1",     u"0.1",    u"0.7", u"-3.3", u"1E+16", u"-1E+16", u"40", u"",
                                      u"=\"5\"", u"TRUE", u"=1/0", u"2",    u"0.2"};
    const char16_t* const operators[] = {u">", u">=", u"<", u"<="};
    std::mt19937 random(53);
    for (int round = 0; round < 8; ++round) {
        for (int row = 0; row < 40; ++row)
            for (int column = 4; column < 10; ++column)
                Type(row, column, u"");
        // Errors among the summed values in a few rounds only, so that most
        // sums come to a number.
        const size_t valueChoices = round % 4 == 3 ? std::size(values) : std::size(values) - 3;
        for (int row = 0; row < 40; ++row) {
            for (int column : {0, 1, 3})
                Type(row, column, keys[random() % std::size(keys)]);
            Type(row, 2, values[random() % valueChoices]);
        }
        const std::u16string a = operators[round % 4], b = operators[(round / 4) % 4], d = operators[(round + 1) % 4];
        for (int row = 0; row < 40; ++row) {
            const std::u16string n = DecimalText(row + 1);
            const std::u16string formulas[] = {
                u"=COUNTIFS($A$1:$A$40,\"" + a + u"\"&A" + n + u",$B$1:$B$40,\"" + b + u"\"&B" + n + u")",
                u"=SUMIFS($C$1:$C$40,$A$1:$A$40,\"" + a + u"\"&A" + n + u",$B$1:$B$40,\"" + b + u"\"&B" + n +
                    u",$D$1:$D$40,\"" + d + u"\"&D" + n + u")",
                u"=IFERROR(AVERAGEIFS($C$1:$C$40,$A$1:$A$40,\"" + b + u"\"&A" + n + u",$D$1:$D$40,\"<>\"&D" + n +
                    u"),-1)",
                u"=SUMIFS($C$1:$C$40,$A$1:$A$40,A" + n + u",$B$1:$B$40,\"" + a + u"\"&B" + n + u")",
                u"=COUNTIFS($D$1:$D$40,\"" + d + u"\"&D" + n + u",$B$1:$B$40,\"" + a + u"b\",$A$1:$A$40,\"" + b +
                    u"2\")",
                u"=SUMIFS($C:$C,$A:$A,\"" + a + u"\"&A" + n + u",$D:$D,\"" + b + u"\"&D" + n + u")",
            };
            for (int k = 0; k < 6; ++k)
                Type(row, 4 + k, formulas[k]);
        }
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 240);
        Type(static_cast<int>(random() % 40), 2, values[random() % valueChoices]);
        ExpectSameValues(step + ", a summed value", 4, 240);
        Type(static_cast<int>(random() % 40), 1, keys[random() % std::size(keys)]);
        ExpectSameValues(step + ", a key", 4, 240);
    }
}

// Several criteria over areas two columns wide, at different places, the
// same area in two pairs, wildcards, "<>" and blanks beside comparisons,
// whole columns of both kinds (sparse, walked through the cell; full enough
// to keep ranks), and sums of fractions: every formula holds the scan's
// value, after edits too.
TEST_F(CriteriaIndexEdits, SeveralCriteriaOverAreasOfEveryShapeAreTheScans)
{
    const char16_t* const keys[] = {u"1",  u"2",  u"3",   u"0.5",   u"-4", u"apple", u"Apple", u"ap*", u"",
                                    u"zz", u"10", u"=\"2\"", u"FALSE", u"=NA()", u"0.1",  u"0.7",  u"-3.3"};
    const char16_t* const operators[] = {u">", u">=", u"<", u"<=", u"<>", u""};
    std::mt19937 random(97);
    for (int round = 0; round < 12; ++round) {
        for (int row = 0; row < 40; ++row)
            for (int column = 4; column < 10; ++column)
                Type(row, column, u"");
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 4; ++column)
                Type(row, column, keys[random() % std::size(keys)]);
        const auto op = [&] { return std::u16string(operators[random() % std::size(operators)]); };
        for (int row = 0; row < 40; ++row) {
            const std::u16string n = DecimalText(row + 1), a = op(), b = op(), d = op();
            const std::u16string formulas[] = {
                // Two columns wide: the sums go row by row across both.
                u"=SUMIFS($C$1:$D$40,$A$1:$B$40,\">\"&A" + n + u",$B$1:$C$40,\"" + b + u"\"&C" + n + u")",
                // The same area in two pairs, and areas at other places.
                u"=COUNTIFS($A$1:$A$40,\">=\"&A" + n + u",$A$1:$A$40,\"" + a + u"\"&B" + n + u",$B$2:$B$41,\"" + d +
                    u"\"&D" + n + u")",
                u"=SUMIFS($D$3:$D$40,$A$1:$A$38,\"<\"&A" + n + u",$B$2:$B$39,\"a*\",$C$1:$C$38,\"<>\"&C" + n + u")",
                u"=IFERROR(AVERAGEIFS($C$1:$D$20,$A$21:$B$40,\"" + a + u"\"&A" + n + u",$A$1:$B$20,\"" + b +
                    u"\"&D" + n + u"),-1)",
                // Whole columns: A and C sparse below, so walked by cell.
                u"=SUMIFS($D:$D,$A:$A,\"" + a + u"\"&A" + n + u",$C:$C,\"" + b + u"\"&C" + n + u",$B:$B,\"<>\")",
                u"=COUNTIFS($A$1:$B$40,\"<=\"&B" + n + u",$C$1:$D$40,\">\"&D" + n + u",$A$1:$B$40,\">\"&A" + n +
                    u")",
            };
            for (int k = 0; k < 6; ++k)
                Type(row, 4 + k, formulas[k]);
        }
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 240);
        for (int edit = 0; edit < 3; ++edit) {
            Type(static_cast<int>(random() % 40), static_cast<int>(random() % 4), keys[random() % std::size(keys)]);
            ExpectSameValues(step + ", edit " + std::to_string(edit), 4, 240);
        }
        for (Spreadsheet::Book* book : {&indexed, &scanned})
            book->Calculate(true, Spreadsheet::Book::NoSheet);
        ExpectSameValues(step + ", full calculation", 4, 240);
    }
}

// More criteria areas than the indexes kept at once: each row's formulas
// compare over their own pair of areas, so that building one pair's index
// drops every index kept while the other pair's values are in use.
TEST_F(CriteriaIndexEdits, ComparisonsOverMoreAreasThanKeptAreTheScans)
{
    const char16_t* const keys[] = {u"1", u"2", u"3", u"apple", u"", u"-4", u"0.5", u"Pear"};
    std::mt19937 random(71);
    for (int row = 0; row < 60; ++row) {
        Type(row, 0, keys[random() % std::size(keys)]);
        Type(row, 1, keys[random() % std::size(keys)]);
        Type(row, 2, DecimalText(static_cast<int>(random() % 9)));
    }
    for (int row = 0; row < 40; ++row) {
        const std::u16string first = DecimalText(row + 1), last = DecimalText(row + 20), n = DecimalText(row + 1);
        const std::u16string a = u"$A$" + first + u":$A$" + last, b = u"$B$" + first + u":$B$" + last;
        Type(row, 4, u"=COUNTIFS(" + a + u",\">\"&A" + n + u"," + b + u",\"<=\"&B" + n + u")");
        Type(row, 5, u"=SUMIFS($C$" + first + u":$C$" + last + u"," + b + u",\">=\"&B" + n + u"," + a + u",\"<\"&A" +
                         n + u")");
    }
    ExpectSameValues("filled", 4, 80);
    // One pass calculates every formula under one stamp.
    for (int pass = 0; pass < 2; ++pass) {
        for (Spreadsheet::Book* book : {&indexed, &scanned})
            book->Calculate(true, Spreadsheet::Book::NoSheet);
        ExpectSameValues("full calculation", 4, 80);
    }
}

// Sums and averages over comparisons and "<>" whose summed area lies elsewhere: one
// cell standing for the criteria area's shape, an area below it, one of
// another shape, whole columns, the criteria area itself. Keys include
// dates, errors, Booleans and negative zero; values whole numbers up to
// the 2^53 boundary, where the index must give way to the scan.
TEST_F(CriteriaIndexEdits, ComparisonSumsOverOtherAreasAreTheScans)
{
    const char16_t* const keys[] = {u"1",     u"2",    u"-3",  u"=-0*1", u"3/5/2021", u"=NA()", u"TRUE", u"FALSE",
                                    u"apple", u"Pear", u"",    u"=1/0",  u"10",       u"=\"2\"", u"44260", u"0"};
    const char16_t* const values[] = {u"1",        u"-3",   u"=-0*1",           u"4503599627370496", u"-4503599627370495",
                                      u"2",        u"",     u"9007199254740991", u"=1/0",            u"TRUE",
                                      u"=\"4\"",   u"7",    u"3/5/2021",        u"-1",               u"=NA()"};
    const char16_t* const operators[] = {u">", u">=", u"<", u"<=", u"<>"};
    std::mt19937 random(29);
    for (int round = 0; round < 24; ++round) {
        for (int k = 0; k < 12; ++k)
            Type(40 + k / 6, 4 + k % 6, u"");
        // Few large values in most rounds, so that the index answers there.
        const size_t valueChoices = round % 2 == 0 ? 3 : std::size(values);
        for (int row = 0; row < 40; ++row) {
            Type(row, 0, keys[random() % std::size(keys)]);
            Type(row, 1, random() % 8 == 0 ? values[random() % std::size(values)] : values[random() % valueChoices]);
            Type(row, 2, values[random() % valueChoices]);
        }
        const std::u16string op = operators[round % std::size(operators)];
        const std::u16string each = u"\"" + op + u"\"&$A$1:$A$40";
        const std::u16string formulas[12] = {
            u"=SUMPRODUCT(SUMIF($A$1:$A$40," + each + u",$B$1))",
            u"=SUMPRODUCT(SUMIF($A$1:$A$40," + each + u",$B$3:$B$20))",
            u"=SUMPRODUCT(SUMIF($A$1:$A$40," + each + u",$B$1:$C$5))",
            u"=SUMPRODUCT(SUMIF($A:$A," + each + u",$C:$C))",
            u"=SUMPRODUCT(SUMIF($A$1:$A$40," + each + u"))",
            u"=SUMPRODUCT(SUMIFS($C$1:$C$40,$A$1:$A$40," + each + u"))",
            u"=SUMPRODUCT(SUMIF($B$1:$B$40," + each + u",$C$1:$C$40))",
            u"=AVERAGEIF($A$1:$A$40,\"" + op + u"3\",$C$1:$C$40)",
            u"=AVERAGEIF($A$1:$A$40,\"" + op + u"-100\",$C$1:$C$40)",
            u"=AVERAGEIFS($C$1:$C$40,$A$1:$A$40,\"" + op + u"3/5/2021\")",
            u"=SUMPRODUCT(IFERROR(AVERAGEIF($A$1:$A$40," + each + u",$C$2),-1))",
            u"=SUMIF($A$1:$A$40,\"" + op + u"Apple\",$C$1:$C$40)",
        };
        for (int k = 0; k < 12; ++k)
            Type(40 + k / 6, 4 + k % 6, formulas[k]);
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 12);
        Type(static_cast<int>(random() % 40), 2, values[random() % valueChoices]);
        ExpectSameValues(step + ", a summed value", 4, 12);
        Type(static_cast<int>(random() % 40), 0, keys[random() % std::size(keys)]);
        ExpectSameValues(step + ", a key", 4, 12);
    }
}

// Areas of the same place on two sheets, and whole columns, which are
// walked through their stored cells: each keeps its own keys.
TEST_F(CriteriaIndexEdits, OtherSheetsAndWholeColumnsKeepTheirOwnKeys)
{
    AddSecondSheet(u"Other");
    for (int row = 0; row < 25; ++row) {
        Type(row, 0, DecimalText(row % 5));
        Type(row, 1, DecimalText(row + 1));
        Type(row, 0, DecimalText(row % 4), 1);
        Type(row, 1, DecimalText(100 + row), 1);
    }
    for (int row = 0; row < 6; ++row) {
        const std::u16string key = DecimalText(row);
        Type(row, 3, u"=SUMIF(A:A," + key + u",B:B)");
        Type(row, 4, u"=SUMIF(Other!A1:A25," + key + u",Other!B1:B25)");
        Type(row, 5, u"=COUNTIF(A1:A25," + key + u")");
        Type(row, 6, u"=COUNTIF(Other!A1:A25," + key + u")");
        Type(row, 7, u"=AVERAGEIF(A:A," + key + u",B:B)");
    }
    const auto compare = [&](const std::string& step) { ExpectSameValues(step, 3, 6 * 5); };
    compare("filled");
    // Keys 0 and 3 of this sheet, read by hand: rows 1, 6, ... and 4, 9, ...
    EXPECT_TRUE(Same(ValueAt(indexed, 0, 3), _st_variant(1.0 + 6 + 11 + 16 + 21)));
    EXPECT_TRUE(Same(ValueAt(indexed, 3, 6), _st_variant(6.0)));
    Type(2, 0, u"0");
    compare("a key of this sheet");
    Type(2, 0, u"3", 1);
    compare("a key of the other sheet");
    Type(200, 0, u"1");
    Type(200, 1, u"1000");
    compare("a key far down the whole column");
    EXPECT_TRUE(Same(ValueAt(indexed, 1, 3), _st_variant(2.0 + 7 + 12 + 17 + 22 + 1000)));
    // Both sheets' areas asked in one pass.
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    compare("full calculation");
}

// Ranges that grow down a column from a fixed row, filled down, read
// through the column's running totals: MAX, MIN, SUM, AVERAGE, COUNT and
// COUNTA over numbers with fractions and large magnitudes (their order of
// adding shows), texts, the empty text, Booleans, errors, blanks and
// formulas that wait for their precedents. After every edit, rows inserted
// and deleted inside the ranges and a full calculation, each formula holds
// the value of the walk of its cells to the last bit.
TEST_F(CriteriaIndexEdits, GrowingRangesOfRandomBooksAreTheScans)
{
    const char16_t* const values[] = {u"1",     u"-3",   u"0.1",  u"0.7",    u"1E+16", u"-1E+16", u"2.5", u"",
                                      u"apple", u"=\"\"", u"TRUE", u"=\"5\"", u"=$L$1*2", u"-7", u"=NA()", u"=1/0"};
    // Errors only in some rounds, so that most answers are numbers.
    const size_t withoutErrors = std::size(values) - 2;
    std::mt19937 random(71);
    for (int round = 0; round < 6; ++round) {
        Type(0, 11, u"3");
        const size_t choices = round % 3 == 2 ? std::size(values) : withoutErrors;
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 4; ++column)
                Type(row, column, values[random() % choices]);
        for (int row = 0; row < 40; ++row) {
            const std::u16string n = DecimalText(row + 1);
            const std::u16string formulas[] = {
                u"=MAX($A$1:A" + n + u")",    u"=MIN(B$1:B" + n + u")",    u"=SUM($B$1:B" + n + u")",
                u"=AVERAGE($C$3:C" + n + u")", u"=COUNT($A$1:A" + n + u")", u"=COUNTA($D$1:D" + n + u")",
            };
            for (int k = 0; k < 6; ++k)
                Type(row, 4 + k, formulas[k]);
        }
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 200);
        Type(static_cast<int>(random() % 40), 1, values[random() % choices]);
        ExpectSameValues(step + ", a value", 4, 200);
        Type(static_cast<int>(random() % 40), 0, u"1E+300");
        ExpectSameValues(step + ", a larger value", 4, 200);
        Both([](Spreadsheet::Datasheet& sheet) { sheet.GetRows().InsertRange(20, 2); });
        Type(20, 0, u"-1E+300");
        Type(21, 3, u"pear");
        ExpectSameValues(step + ", rows inserted", 4, 200);
        Both([](Spreadsheet::Datasheet& sheet) { sheet.GetRows().RemoveRange(5, 3); });
        ExpectSameValues(step + ", rows deleted", 4, 200);
        for (Spreadsheet::Book* book : {&indexed, &scanned})
            book->Calculate(true, Spreadsheet::Book::NoSheet);
        ExpectSameValues(step + ", full calculation", 4, 200);
        // Formulas made after the ranges' formulas stand behind them in the
        // calculation order: when their precedent changes, the ranges find
        // them not yet calculated.
        Type(2, 0, u"=$L$1*3");
        Type(30, 2, u"=$L$1/3");
        Type(0, 11, u"0.1");
        ExpectSameValues(step + ", the formulas' precedent", 4, 200);
    }
}

// Growing ranges made by INDEX, OFFSET and INDIRECT, ranges on a second
// sheet and ranges that grow upward, under typed edits, manual mode and
// its recalculation: the engine follows the cells the functions read, so
// a run must leave that as the walk leaves it.
TEST_F(CriteriaIndexEdits, DynamicGrowingRangesFollowTheirCells)
{
    AddSecondSheet(u"Other");
    const char16_t* const values[] = {u"4", u"-2", u"0.3", u"9", u"text", u"TRUE", u"", u"=\"\"", u"1E+16", u"-1E+16"};
    std::mt19937 random(5);
    for (int row = 0; row < 40; ++row) {
        Type(row, 0, values[random() % std::size(values)]);
        Type(row, 0, values[random() % std::size(values)], 1);
    }
    for (int row = 0; row < 40; ++row) {
        const std::u16string n = DecimalText(row + 1);
        const std::u16string formulas[] = {
            u"=SUM($A$1:INDEX($A:$A," + n + u"))",
            u"=MAX(OFFSET($A$1,0,0," + n + u",1))",
            u"=COUNTA(INDIRECT(\"A1:A" + n + u"\"))",
            u"=MIN(Other!$A$1:A" + n + u")",
            u"=AVERAGE(A" + n + u":A$40)",
            u"=COUNT($A$1:INDEX($A:$A," + n + u"))",
        };
        for (int k = 0; k < 6; ++k)
            Type(row, 4 + k, formulas[k]);
    }
    ExpectSameValues("filled", 4, 200);
    for (int round = 0; round < 8; ++round) {
        const std::string step = "edit " + std::to_string(round);
        Type(static_cast<int>(random() % 40), 0, values[random() % std::size(values)]);
        Type(static_cast<int>(random() % 40), 0, values[random() % std::size(values)], 1);
        ExpectSameValues(step, 4, 200);
    }
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    Type(3, 0, u"1E+300");
    Type(7, 0, u"-1E+300", 1);
    for (Spreadsheet::Book* book : {&indexed, &scanned})
        book->Calculate(false, Spreadsheet::Book::NoSheet);
    ExpectSameValues("manual mode, then a recalculation", 4, 200);
}

// "<>" sums and wildcard counts over areas two columns wide, whole columns
// among them, with fractions whose order of adding shows and errors in
// both areas: the first selected error and the sum in the walk's order.
TEST_F(CriteriaIndexEdits, InequalitySumsOverWideAreasAreTheScans)
{
    const char16_t* const keys[] = {u"1", u"2", u"=\"1\"", u"apple", u"Ap*le", u"", u"=\"\"", u"=NA()", u"TRUE", u"a~b"};
    const char16_t* const values[] = {u"0.1", u"0.7", u"1E+16", u"-1E+16", u"3", u"=1/0", u"text", u"", u"=NA()"};
    std::mt19937 random(13);
    for (int round = 0; round < 6; ++round) {
        const size_t valueChoices = round % 2 == 0 ? 5 : std::size(values);
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 4; ++column)
                Type(row, column, column < 2 ? keys[random() % std::size(keys)] : values[random() % valueChoices]);
        const std::u16string formulas[] = {
            u"=SUMIF($A$1:$B$40,\"<>1\",$C$1:$D$40)",   u"=SUMIF($A:$B,\"<>apple\",$C:$D)",
            u"=AVERAGEIF($A$1:$B$40,\"<>2\",$C$1)",     u"=SUMIF($A$1:$B$40,\"<>\"&$A$1,$C$1:$D$40)",
            u"=COUNTIF($A:$B,\"ap*\")",                 u"=COUNTIF($A$1:$B$40,\"<>*~**\")",
            u"=COUNTIF($A$1:$B$40,\"a~~b\")",           u"=COUNTIFS($A$1:$B$40,\"<>a?b\")",
            u"=SUMPRODUCT(SUMIF($A$1:$B$40,\"<>\"&$A$1:$A$5,$C$1:$D$40))",
            u"=SUMPRODUCT(COUNTIF($A:$B,\"<>\"&$A$1:$A$5))",
        };
        for (int k = 0; k < int(std::size(formulas)); ++k)
            Type(40 + k / 6, 4 + k % 6, formulas[k]);
        const std::string step = "round " + std::to_string(round);
        ExpectSameValues(step, 4, 10);
        Type(static_cast<int>(random() % 40), 2, values[random() % valueChoices]);
        Type(static_cast<int>(random() % 40), 1, keys[random() % std::size(keys)]);
        ExpectSameValues(step + ", edits", 4, 10);
    }
}

} // namespace WorkbookTest
