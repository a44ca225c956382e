// Validation rules, committing typed text, array formulas, find and replace,
// through the layered book.

#include "WorkbookTestSupport.h"

#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"
#include "workbook/Validation.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Styles.h"

#include "formula/SerialDate.h"
#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Expressions.h"
#include "model/NumberFormats.h"
#include "model/Rows.h"
#include "model/Style.h"
#include "model/ValidationRules.h"

#include <gtest/gtest.h>

namespace {

namespace SE = SpreadsheetExtractors;
namespace V = Spreadsheet::Validation;

// Checks what happens to text on its way into a cell: validation, parsing into a value, formula or
// plain text, refusals by arrays, and later finding and replacing. The fixture's application
// records each question in messages and replies with answer, so a test plays the user by setting
// answer before the call. Check asks a rule directly, while SetCellText runs the whole commit,
// rules included. Formula results are read after a calculation, whereas formula text can be read
// at once. The two constants are the replies to a refused value.
constexpr int IdRetry = 4;
constexpr int IdCancel = 2;

class CellEditingTest : public WorkbookTest::CWorkbookFixture {
protected:
    CellEditingTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))) {}

    Spreadsheet::Cell& At(std::int32_t row, std::int32_t column) { return *sheet.GetCell(row, column, true); }
    _st_address Address(std::int32_t row, std::int32_t column) const
    {
        return _st_address(sheet.SheetIndex(), _st_point(row, column));
    }
    // The expression is added to the book's own collection and handed out as a bare pointer, so
    // callers do not release it. Rules use it as a bound.
    Spreadsheet::Expression* Expr(const std::u16string& text)
    {
        const std::int32_t index = book->GetExpressions().Add();
        auto* expression = book->GetExpressions().Item(static_cast<unsigned>(index)).Get();
        expression->SetFormula(text);
        return expression;
    }
    // R must be the class the factory makes for kind; otherwise the reference cast throws before
    // the rule reaches the sheet. Tests go on using the returned reference after the local pointer
    // is gone, relying on the sheet's collection to keep the rule alive.
    template <class R>
    R& AddRule(std::int32_t kind, const _st_range& range)
    {
        auto rule = Spreadsheet::SharedPtr<V::Rule>::Adopt(app->GetFactory().CreateValidationRule(kind));
        rule->SetSheetIndex(sheet.SheetIndex());
        rule->SetRanges({range});
        V::ErrorMessage message;
        // Only the title is set, and a rule with the text left as constructed asks with a general
        // prompt. A text cleared to empty behaves differently: the value is rejected with no
        // question.
        message.enabled = 1;
        message.title = u"Stop";
        rule->SetErrorMessage(message);
        R& typed = dynamic_cast<R&>(*rule);
        sheet.GetValidationRules().Add(rule);
        return typed;
    }
    V::RuleNumber& Between1And10()
    {
        auto& rule = AddRule<V::RuleNumber>(V::Rule::KindNumber, _st_range({0, 0}, {9, 0}));
        // Operator 1 takes both formulas as bounds, each included: 1 and 10 pass, 0 and 11 do not.
        rule.SetOperator(1);
        rule.SetFormula1(Expr(u"=1"));
        rule.SetFormula2(Expr(u"=10"));
        return rule;
    }
    void Recalculate() { book->Calculate(true, Spreadsheet::Book::NoSheet); }
    // Looks only in column A and uses the rule found without a null test, so the row must lie in a
    // rule's range. The result is 1 for accepted, 0 for rejected and 2 when the user chose to
    // retry.
    int Check(std::int32_t row, const _st_variant& value)
    {
        return WbLib::Validation::RuleAt(sheet, Address(row, 0))->Check(Address(row, 0), value);
    }

    Spreadsheet::Datasheet& sheet;
};

TEST_F(CellEditingTest, NumberRuleAcceptsItsBoundsAndAsksOutsideThem)
{
    Between1And10();
    EXPECT_EQ(Check(0, 1.0), 1);
    EXPECT_EQ(Check(0, 10.0), 1);
    EXPECT_TRUE(app->messages.empty());
    app->answer = IdRetry;
    EXPECT_EQ(Check(0, 0.0), 2);
    app->answer = IdCancel;
    EXPECT_EQ(Check(1, 11.0), 0);
    EXPECT_EQ(Check(2, _st_variant(u"5")), 0); // text never passes a number rule
    // Three values were refused and asked about; the two bounds passed without a question.
    ASSERT_EQ(app->messages.size(), 3u);
    EXPECT_EQ(app->messages[0].prompt, u"The value you entered is not valid");
    EXPECT_EQ(app->messages[0].flags, 21);
    EXPECT_EQ(app->messages[0].title, u"Stop");
}

TEST_F(CellEditingTest, ABoundThatIsACellReferenceReadsTheCellsValue)
{
    At(0, 4).SetValue(10.0); // E1
    auto& between = AddRule<V::RuleNumber>(V::Rule::KindNumber, _st_range({0, 0}, {4, 0}));
    between.SetOperator(1);
    between.SetFormula1(Expr(u"=1"));
    // The reference is absolute, so it means E1 from every cell of the rule: A5 is checked against
    // the same 10 as A1.
    between.SetFormula2(Expr(u"=$E$1"));
    EXPECT_EQ(Check(0, 5.0), 1);
    EXPECT_EQ(Check(4, 10.0), 1);
    auto& atLeast = AddRule<V::RuleNumber>(V::Rule::KindNumber, _st_range({5, 0}, {9, 0}));
    // Operator 8 needs one bound and accepts values from it upwards: with E1 at 10, 5 is rejected
    // and 12 passes. This rule covers A6:A10, so the row given to Check picks between the two
    // rules.
    atLeast.SetOperator(8);
    atLeast.SetFormula1(Expr(u"=$E$1"));
    app->answer = IdCancel;
    EXPECT_EQ(Check(5, 5.0), 0);
    EXPECT_EQ(Check(6, 12.0), 1);
}

TEST_F(CellEditingTest, RuleMessageFlagsAndBlanks)
{
    auto& rule = Between1And10();
    // This is a copy, so each change below takes effect only when it is set on the rule again.
    V::ErrorMessage own = rule.Message();
    own.text = u"Between one and ten";
    rule.SetErrorMessage(own);
    EXPECT_EQ(Check(0, 0.0), 0);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].prompt, u"Between one and ten");

    own.text.clear(); // rejects without asking
    rule.SetErrorMessage(own);
    EXPECT_EQ(Check(0, 0.0), 0);
    // The count is still one, so the second rejection asked nothing.
    EXPECT_EQ(app->messages.size(), 1u);

    EXPECT_EQ(Check(0, _st_variant()), 1); // ignore-blank is set by default
    rule.SetAllowBlank(false);
    EXPECT_EQ(Check(0, _st_variant()), 0);

    own.enabled = 0; // no error alert: everything goes
    rule.SetErrorMessage(own);
    EXPECT_EQ(Check(0, 99.0), 1);
}

TEST_F(CellEditingTest, ListRulesByValuesAndBySource)
{
    auto& values = AddRule<V::RuleList>(V::Rule::KindList, _st_range({0, 0}, {0, 0}));
    // Listed texts match whatever their case, so a typed \"A\" is accepted for \"a\".
    values.Values().Insert(_st_variant(u"a"));
    values.Values().Insert(_st_variant(u"b"));
    EXPECT_EQ(Check(0, _st_variant(u"A")), 1);
    EXPECT_EQ(Check(0, _st_variant(u"c")), 0);

    At(5, 3).SetValue(_st_variant(u"red"));
    At(6, 3).SetValue(7.0);
    auto& source = AddRule<V::RuleList>(V::Rule::KindList, _st_range({1, 0}, {1, 0}));
    // The source names no sheet and is read on the rule's own. It matches texts without regard to
    // case and numbers by value; its third cell, D8, is empty.
    source.SetDataRange(u"D6:D8");
    EXPECT_EQ(Check(1, _st_variant(u"RED")), 1);
    EXPECT_EQ(Check(1, 7.0), 1);
    EXPECT_EQ(Check(1, _st_variant(u"blue")), 0);

    auto& broken = AddRule<V::RuleList>(V::Rule::KindList, _st_range({2, 0}, {2, 0}));
    // A source that is no range cannot be compared with, and the rule then accepts any value.
    broken.SetDataRange(u"#REF!");
    EXPECT_EQ(Check(2, _st_variant(u"anything")), 1);

    // Made without AddRule, this rule never gets a sheet index, so its source range has no sheet
    // to be read from. RuleAt could not find it either, hence the direct call to Test below.
    auto orphan = Spreadsheet::SharedPtr<V::Rule>::Adopt(app->GetFactory().CreateValidationRule(V::Rule::KindList));
    static_cast<V::RuleList&>(*orphan).SetDataRange(u"D6:D8");
    try {
        dynamic_cast<WbLib::Validation::IRuleCheck&>(*orphan).Test(Address(0, 0), _st_variant(u"red"));
        FAIL() << "a list without a sheet was checked";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"Validation Rule List: missed worksheet");
    }
}

TEST_F(CellEditingTest, TypedTextBecomesValueFormulaOrText)
{
    EXPECT_TRUE(SE::SetCellText(Address(0, 0), *book, u"123"));
    EXPECT_EQ(At(0, 0).Value(), _st_variant(123.0));

    Spreadsheet::Style text;
    // Under number format 49 typed digits stay a string, where the same text in A1 became a
    // number.
    text.SetNumberFormat(49);
    At(1, 0).SetStyle(book->Styles().FindOrAdd(text), false);
    SE::SetCellText(Address(1, 0), *book, u"123");
    EXPECT_TRUE(At(1, 0).Value().IsString());
    EXPECT_EQ(At(1, 0).Value().GetString(), u"123");

    SE::SetCellText(Address(2, 0), *book, u"=A1*2");
    EXPECT_EQ(book->CellFormulaText(At(2, 0)), u"=A1*2");
    Recalculate();
    EXPECT_EQ(At(2, 0).Value(), _st_variant(246.0));
    // Empty text is a clear: it removes the formula as well as its result.
    SE::SetCellText(Address(2, 0), *book, u"");
    EXPECT_FALSE(At(2, 0).HasFormula());
    EXPECT_TRUE(At(2, 0).Value().IsEmpty());
}

TEST_F(CellEditingTest, TypedDatesTakeTheirFormatInAGeneralCellOnly)
{
    EXPECT_TRUE(SE::SetCellText(Address(0, 0), *book, u"3/15/2020"));
    EXPECT_EQ(At(0, 0).Value().ToDouble(), 43905.0);
    // The typed date must have given the cell a number format of its own, neither none nor the
    // general format 0.
    const std::uint16_t implied = SE::NumberFormatId(&At(0, 0));
    EXPECT_NE(implied, Spreadsheet::NumberFormats::None);
    EXPECT_NE(implied, 0);
    const std::u16string edit = WbLib::CBookImpl::Of(book.Get())->CellEditText(At(0, 0));
    EXPECT_NE(edit.find(u"2020"), std::u16string::npos) << Utils::ToUtf8(edit);

    // A cell with a format of its own keeps it.
    Spreadsheet::Style twoDecimals;
    twoDecimals.SetNumberFormat(2);
    At(1, 0).SetStyle(book->Styles().FindOrAdd(twoDecimals), false);
    SE::SetCellText(Address(1, 0), *book, u"3/15/2020");
    EXPECT_EQ(SE::NumberFormatId(&At(1, 0)), 2);
    // Plain numbers imply nothing.
    SE::SetCellText(Address(2, 0), *book, u"12.5");
    // A4 was never typed into, so an equal style index shows that 12.5 left the style alone.
    EXPECT_EQ(At(2, 0).StyleIndex(), At(3, 0).StyleIndex());
}

// A book of the 1904 date system stores typed dates as its own serials,
// shows and edits them as the same dates, and computes dates in that system.
TEST_F(CellEditingTest, TypedDatesOfA1904BookCountFrom1904)
{
    // The date system is set before typing, because the text is turned into a serial when it is
    // committed.
    book->SetDate1904(true);
    EXPECT_TRUE(SE::SetCellText(Address(0, 0), *book, u"3/15/2020"));
    // The two systems lie 1462 days apart, so 43905 becomes 42443.
    EXPECT_EQ(At(0, 0).Value().ToDouble(), 43905.0 - 1462);
    EXPECT_EQ(WbLib::CBookImpl::Of(book.Get())->CellEditText(At(0, 0)), u"3/15/2020");
    std::u16string shown;
    ASSERT_TRUE(book->CellDisplayText(Address(0, 0), shown));
    EXPECT_NE(shown.find(u"2020"), std::u16string::npos) << Utils::ToUtf8(shown);
    // A number is no date; a day before 1904 has no serial.
    SE::SetCellText(Address(1, 0), *book, u"12.5");
    EXPECT_EQ(At(1, 0).Value().ToDouble(), 12.5);
    // Serial 0 is 1 January 1904 in this system, so the day before would be -1; the text stays as
    // typed.
    SE::SetCellText(Address(2, 0), *book, u"12/31/1903");
    EXPECT_EQ(At(2, 0).Value(), _st_variant(u"12/31/1903"));
    // DATE counts from 1904 too, giving 42443 - 42443 = 0. With 1900 serials the difference would
    // be 1462.
    SE::SetCellText(Address(3, 0), *book, u"=DATE(2020,3,15)-A1");
    SE::SetCellText(Address(4, 0), *book, u"=YEAR(0)");
    SE::SetCellText(Address(5, 0), *book, u"=TODAY()");
    // The date is read before the calculation and compared again afterwards; if midnight passed in
    // between, the TODAY check is skipped.
    const double today = Utils::CurrentSerialDate(false);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(At(3, 0).Value().ToDouble(), 0.0);
    EXPECT_EQ(At(4, 0).Value().ToDouble(), 1904.0);
    if (Utils::CurrentSerialDate(false) == today)
        EXPECT_EQ(At(5, 0).Value().ToDouble(), today - 1462);
}

TEST_F(CellEditingTest, TypedTextLongerThanACellHoldsIsRefused)
{
    SE::SetCellText(Address(0, 0), *book, u"kept");
    // The limit is 32767 UTF-16 units. One more throws before the old content is touched, while
    // exactly 32767 is stored whole.
    EXPECT_THROW(SE::SetCellText(Address(0, 0), *book, std::u16string(32768, u'x')), Spreadsheet::Exception);
    EXPECT_EQ(At(0, 0).Value(), _st_variant(u"kept"));
    EXPECT_TRUE(SE::SetCellText(Address(0, 0), *book, std::u16string(32767, u'x')));
    EXPECT_EQ(At(0, 0).Value().GetString().size(), 32767u);
}

TEST_F(CellEditingTest, ArrayMembersRefuseTypedTextUnlessTheArrayIsOneCell)
{
    auto& arrays = sheet.GetArrayFormulas();
    arrays.Item(arrays.Add(_st_range({0, 0}, {1, 0})))->SetFormula(u"=1");
    try {
        SE::SetCellText(Address(0, 0), *book, u"5");
        FAIL() << "a part of an array took a value";
    } catch (const Spreadsheet::Exception& refusal) {
        // The message names the sheet and the array's full range, not just the cell typed into.
        EXPECT_EQ(refusal.Message(), u"Can't change part of the array: Sheet1!A1:A2");
    }
    arrays.Item(arrays.Add(_st_range({4, 0}, {4, 0})))->SetFormula(u"=1");
    // Here the cell is the whole array, so typing replaces it and removes the array from the
    // sheet: of the two, one is left.
    EXPECT_TRUE(SE::SetCellText(Address(4, 0), *book, u"5"));
    EXPECT_EQ(At(4, 0).Value(), _st_variant(5.0));
    EXPECT_FALSE(At(4, 0).HasFormula());
    EXPECT_EQ(arrays.Count(), 1u);
}

TEST_F(CellEditingTest, RefusedTextRestoresTheOldContent)
{
    Between1And10();
    SE::SetCellText(Address(0, 0), *book, u"=2+3");
    app->answer = IdCancel;
    // True means that the edit is over, not that the text was taken. After Cancel the old formula
    // is back and the call returns true; after Retry the old value is back too, but false tells
    // the caller that the user wants to go on editing.
    EXPECT_TRUE(SE::SetCellText(Address(0, 0), *book, u"50"));
    EXPECT_EQ(book->CellFormulaText(At(0, 0)), u"=2+3");
    Recalculate();
    EXPECT_EQ(At(0, 0).Value(), _st_variant(5.0));

    SE::SetCellText(Address(1, 0), *book, u"4");
    app->answer = IdRetry;
    EXPECT_FALSE(SE::SetCellText(Address(1, 0), *book, u"40"));
    EXPECT_EQ(At(1, 0).Value(), _st_variant(4.0));
    EXPECT_TRUE(SE::SetCellText(Address(1, 0), *book, u"7"));
    EXPECT_EQ(At(1, 0).Value(), _st_variant(7.0));
}

TEST_F(CellEditingTest, ArrayFormulaOverRangesWithArrays)
{
    auto& arrays = sheet.GetArrayFormulas();
    arrays.Item(arrays.Add(_st_range({1, 1}, {1, 1})))->SetFormula(u"=7");
    // The array at B2 lies wholly inside the new range, so it is replaced and not refused: one
    // array is left, and B2 gives 1 where it had 7.
    SE::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({0, 0}, {2, 2})), *book, u"=1");
    ASSERT_EQ(arrays.Count(), 1u);
    EXPECT_EQ(arrays.Item(0)->Range(), _st_range({0, 0}, {2, 2}));
    Recalculate();
    EXPECT_EQ(At(1, 1).Value(), _st_variant(1.0));

    // Exactly the array's range: only its text changes.
    SE::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({0, 0}, {2, 2})), *book, u"=2");
    ASSERT_EQ(arrays.Count(), 1u);
    EXPECT_EQ(book->ArrayFormulaText(*arrays.Item(0)), u"=2");

    try {
        // C3:D4 shares only C3 with the array A1:C3. One common cell is enough for a refusal, and
        // the old array stays.
        SE::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({2, 2}, {3, 3})), *book, u"=3");
        FAIL() << "an array cutting another was entered";
    } catch (const Spreadsheet::Exception& refusal) {
        EXPECT_EQ(refusal.Message(), u"Can't change part of the array: Sheet1!A1:C3");
    }
    EXPECT_EQ(arrays.Count(), 1u);
}

TEST_F(CellEditingTest, FindMatchesPatternsAndPiecesWrapsAndSkipsHiddenRows)
{
    At(0, 0).SetValue(_st_variant(u"ABCD"));
    At(2, 1).SetValue(_st_variant(u"xbcx"));
    At(4, 0).SetValue(_st_variant(u"a*z"));
    At(6, 2).SetValue(_st_variant(u"bc"));
    const std::uint16_t s = sheet.SheetIndex();
    // The search starts after the given cell and ignores case: A1 holds \"bc\" inside ABCD, but B3
    // is the answer.
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 0, 0), u"bc"), _st_ref(s, 2, 1));
    sheet.GetRows().SetHidden(2, 2, true);
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 0, 0), u"bc"), _st_ref(s, 6, 2));
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 6, 2), u"bc"), _st_ref(s, 0, 0)); // wraps
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 0, 0), u"a*d"), _st_ref(s, 0, 0)); // only itself, after the wrap
    // When nothing matches, the result is a default reference, not the starting cell.
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 0, 0), u"zz"), _st_ref());
    const std::u16string longText(2000, u'q');
    // The marks at both ends make the 2000 characters a mere piece of the value, so a long text
    // too must be found inside a longer one.
    At(7, 0).SetValue(_st_variant(u"<" + longText + u">"));
    EXPECT_EQ(SE::FindNext(sheet, _st_ref(s, 0, 0), longText), _st_ref(s, 7, 0));
}

TEST_F(CellEditingTest, ReplaceKeepsKindsAndCountsChangedCells)
{
    At(0, 0).SetValue(11.0);
    At(1, 0).SetValue(_st_variant(u"007"));
    At(2, 0).SetFormula(u"=A1+1");
    auto& arrays = sheet.GetArrayFormulas();
    arrays.Item(arrays.Add(_st_range({3, 0}, {3, 0})))->SetFormula(u"=A1");

    // Both digits of 11 are replaced, and the result 22 goes back as a number. The text 007 below
    // stays text and keeps its zeros.
    EXPECT_TRUE(SE::ReplaceInCell(u"1", At(0, 0), u"2", false, false));
    EXPECT_EQ(At(0, 0).Value(), _st_variant(22.0));
    EXPECT_TRUE(SE::ReplaceInCell(u"7", At(1, 0), u"8", false, false));
    EXPECT_TRUE(At(1, 0).Value().IsString());
    EXPECT_EQ(At(1, 0).Value().GetString(), u"008");
    // With the last argument true, A1 as a mere piece of =A1+1 does not count as a match. With it
    // false the piece is enough, even written as a1.
    EXPECT_FALSE(SE::ReplaceInCell(u"A1", At(2, 0), u"B1", false, true));
    EXPECT_TRUE(SE::ReplaceInCell(u"a1", At(2, 0), u"B1", false, false));
    EXPECT_EQ(book->CellFormulaText(At(2, 0)), u"=B1+1");
    // The formula of an array is left alone even when the array is a single cell, and the call
    // reports no change.
    EXPECT_FALSE(SE::ReplaceInCell(u"A1", At(3, 0), u"B1", false, false));
    EXPECT_EQ(book->ArrayFormulaText(*arrays.Item(0)), u"=A1");

    // The result counts cells, not replacements: A1 goes from 22 to 33 with two digits changed and
    // counts once.
    EXPECT_EQ(SE::ReplaceInRange(_st_range({0, 0}, {9, 0}), sheet, u"2", u"3", false, false), 1);
    EXPECT_EQ(At(0, 0).Value(), _st_variant(33.0));
}

} // namespace
