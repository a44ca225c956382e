// The book's format table: kinds, decimal commands, and TEXT() routed
// through the same engine.

#include "workbook/formats/NumberFormatTable.h"
#include "workbook/formats/TextFunction.h"

#include "formula/CallContext.h"
#include "formula/FunctionRegistry.h"
#include "formula/functions/FunctionTable.h"
#include "foundation/Cast.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/FormattedValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace FormatProcessor;

namespace number_format_table_test {

using Table = CNumberFormats<Spreadsheet::NumberFormats>;

// Calls TEXT as a formula would, through the registry, and returns the raw variant, so tests
// compare the type of the result as well as its text. The arguments are copied to locals because
// the context takes their addresses and the parameters are const.
_st_variant CallText(const _st_variant& value, const _st_variant& code)
{
    // Built on the first call and kept, so later calls do not bind the worksheet functions again.
    static const auto registry = [] {
        auto r = std::make_unique<FunctionFactory::CRegistry>();
        FunctionFactory::BindWorksheetFunctions(*r);
        return r;
    }();
    _st_variant a = value, b = code, result;
    FunctionFactory::CCallContext c;
    c.arguments = {&a, &b};
    c.result = &result;
    registry->CallById(registry->FindFunctionID("TEXT"), c);
    return result;
}

} // namespace number_format_table_test

using namespace number_format_table_test;

TEST(NumberFormatTable, KindsOfIdentifiersAndCodes)
{
    auto table = Spreadsheet::MakeShared<Table>();
    EXPECT_EQ(table->FormatKind(14), KindDate);
    EXPECT_EQ(table->FormatKind(18), KindTime);
    EXPECT_EQ(table->FormatKind(49), KindText);
    EXPECT_EQ(table->FormatKind(9), KindNumber);
    EXPECT_EQ(table->FormatKind(0), KindGeneral);
    // Built-in codes are classified by their code, used before or not.
    EXPECT_EQ(table->FormatKind(44), KindAccounting);
    EXPECT_EQ(table->FormatKind(37), KindCustom);
    Spreadsheet::FormattedValue out;
    // Formats once with identifier 44 so that the next check sees the table after use; the text
    // itself is not looked at.
    table->FormatById(out, 44, 5.0);
    EXPECT_EQ(table->FormatKind(44), KindAccounting);

    struct Case {
        const char16_t* code;
        std::uint8_t kind;
    } cases[] = {
        {u"0.0%", KindPercentage}, {u"$#,##0", KindCurrency}, {u"0.000", KindNumber},
        {u"yyyy-mm-dd", KindDate}, {u"dddd", KindDate},       {u"[h]:mm", KindTime},
        {u"0;-0;0", KindCustom},   {u"General", KindGeneral}, {u"h:mm", KindTime},
    };
    // Add returns the identifier of the code, and the kind is then asked for by that identifier,
    // as a cell would do it.
    for (const Case& c : cases)
        EXPECT_EQ(table->FormatKind(table->Add(c.code)), c.kind);

    const std::vector<std::u16string_view> names = {u"General", u"Number",     u"Currency", u"Accounting", u"Date",
                                                    u"Time",    u"Percentage", u"Text",     u"Custom"};
    // The position in names is the number of the kind, so this pins the order of the kinds as well
    // as their names.
    for (std::uint8_t kind = 0; kind < names.size(); ++kind)
        EXPECT_EQ(FormatKindName(kind), names[kind]);
    // 9 is one past the last kind and gives an empty name, not a failure.
    EXPECT_EQ(FormatKindName(9), u"");
}

TEST(NumberFormatTable, DecimalCodes)
{
    struct Case {
        const char16_t* code;
        bool increase;
        const char16_t* result;
    } cases[] = {
        {u"0", true, u"0.0"},
        {u"0.00", true, u"0.000"},
        {u"0.00%", true, u"0.000%"},
        {u"0%", true, u"0.0%"},
        {u"0.00", false, u"0.0"},
        {u"0.00%", false, u"0.0%"},
        {u"0.0", false, u"0"},
        {u"#,##0;(#,##0)", true, u"#,##0.0;(#,##0.0)"},
        {u"#,##0.0;[Red](#,##0.0)", false, u"#,##0;[Red](#,##0)"},
        {u"0.00E+00", true, u"0.000E+00"},
        {u"\"0.\"0", true, u"\"0.\"0.0"},
        {u"# ?/?", true, u"# ?/?"},
        {u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", true,
         u"_($* #,##0.000_);_($* (#,##0.000);_($* \"-\"??_);_(@_)"},
    };
    // The expected code is wrapped in a string so that characters are compared, not pointers.
    for (const Case& c : cases)
        EXPECT_EQ(ChangeDecimals(c.code, c.increase), std::u16string(c.result));
}

TEST(NumberFormatTable, DecimalCommandsStoreCodes)
{
    auto table = Spreadsheet::MakeShared<Table>();
    // The decimal commands are on the implementation class, so the table is cast to it; null would
    // mean it is of another type.
    auto* impl = Spreadsheet::Cast::To<NumberFormats::CImpl>(table.Get());
    ASSERT_NE(impl, nullptr);
    const auto more = impl->IncreaseDecimals(1);
    // The first code stored in a fresh table gets 167 and the next 168.
    EXPECT_EQ(more, 167);
    EXPECT_EQ(table->Text(more), u"0.0");
    const auto less = impl->DecreaseDecimals(more);
    EXPECT_EQ(table->Text(less), u"0");
    // "0" is stored under a new identifier; the command does not lead back to the 1 it started
    // from.
    EXPECT_EQ(less, 168);
    // An existing code gives its identifier back.
    EXPECT_EQ(impl->IncreaseDecimals(less), more);
    // Text, date and general formats stay as they are.
    EXPECT_EQ(impl->IncreaseDecimals(49), 49);
    EXPECT_EQ(impl->IncreaseDecimals(14), 14);
    EXPECT_EQ(impl->IncreaseDecimals(0), 0);
    // None passes through unchanged and stores no code.
    EXPECT_EQ(impl->IncreaseDecimals(Spreadsheet::NumberFormats::None), Spreadsheet::NumberFormats::None);
    // The model's hooks reach the same commands.
    EXPECT_EQ(table->DerivedFormatAlt(2), table->Add(u"0.000"));
    // DerivedFormat takes a decimal away, where DerivedFormatAlt above adds one. Add gives an
    // existing code its identifier back, so equal identifiers mean equal codes.
    EXPECT_EQ(table->DerivedFormat(10), table->Add(u"0.0%"));
}

TEST(NumberFormatTable, EditTextOfAPercentCell)
{
    auto table = Spreadsheet::MakeShared<Table>();
    Spreadsheet::FormattedValue out;
    table->FormatById(out, table->Add(u"0%"), 0.5);
    EXPECT_EQ(out.Text(), u"50%");
    // The same code given as text, without an identifier, must format alike; out is reused from
    // the call above.
    table->FormatByText(out, u"0%", 0.5, false);
    EXPECT_EQ(out.Text(), u"50%");
}

TEST(NumberFormatTable, TextFunctionUsesTheEngine)
{
    // Called before the first CallText, so that TEXT reaches the format engine.
    InstallTextFunction();
    EXPECT_EQ(CallText(1234.5, u"#,##0.00"), _st_variant(u"1,234.50"));
    EXPECT_EQ(CallText(45000, u"yyyy-mm-dd"), _st_variant(u"2023-03-15"));
    // Text that is no number passes through a number code unchanged, while "12" in the next check
    // is converted first and becomes "12.0".
    EXPECT_EQ(CallText(u"abc", u"0"), _st_variant(u"abc"));
    EXPECT_EQ(CallText(u"12", u"0.0"), _st_variant(u"12.0"));
    // A negative value takes the second section, whose parentheses replace the sign.
    EXPECT_EQ(CallText(-5, u"0_);(0)"), _st_variant(u"(5)"));
    // "_)" leaves the width of a ")", which plain text shows as one space.
    EXPECT_EQ(CallText(5, u"0_)"), _st_variant(u"5 "));
    // 0.75 of a day is 18 hours, shown as 6 PM.
    EXPECT_EQ(CallText(0.75, u"h:mm AM/PM"), _st_variant(u"6:00 PM"));
}

namespace number_format_table_test {

// Stands in for the book, whose formula engine tests conditions.
class CRecordingEvaluator final : public IConditionEvaluator {
public:
    // Records each formula it is asked about and holds only for "=A1", so the test sees both which
    // section was chosen and which conditions reached the book.
    bool EvaluateCondition(Spreadsheet::Condition& condition, const _st_variant&) const override
    {
        asked.push_back(condition.formula);
        return condition.formula == u"=A1";
    }
    // Mutable because EvaluateCondition is const and still has to record.
    mutable std::vector<std::u16string> asked;
};

} // namespace number_format_table_test

TEST(NumberFormatTable, ConditionsGoToTheBookOnceBound)
{
    auto table = Spreadsheet::MakeShared<Table>();
    // The value 5 fails "[>100]", so the choice is between the formula section and the plain "0"
    // at the end.
    const auto id = table->Add(u"[>100]\"big\";[=A1]\"named\";0");
    Spreadsheet::FormattedValue out;
    table->FormatById(out, id, 5.0);
    EXPECT_EQ(out.Text(), u"5");  // without a book only numeric conditions hold
    CRecordingEvaluator book;
    // The table is given an address, so book must live through the formatting that follows.
    Spreadsheet::Cast::To<NumberFormats::CImpl>(table.Get())->SetConditionEvaluator(&book);
    table->FormatById(out, id, 5.0);
    EXPECT_EQ(out.Text(), u"named");
    // A plain number is compared by the format itself, exactly; the book
    // answers the condition with a formula.
    EXPECT_EQ(book.asked, (std::vector<std::u16string>{u"=A1"}));
}

// A grid formats value after value into one result: each value must come
// out as if formatted into a fresh one, whatever colour, fill and runs the
// value before it left there.
TEST(NumberFormatTable, ReusedResultKeepsNothingOfTheValueBefore)
{
    auto table = Spreadsheet::MakeShared<Table>();
    // This code fills each part of a result: a colour, the "<" before the fill, a space as the
    // fill, and the digits with "_)" after it.
    const auto colouredFill = table->Add(u"[Red]\"<\"* 0.0_)");
    // One case for each kind of value: text, error, number, empty and date, under codes with and
    // without the colour and fill.
    const std::pair<Spreadsheet::NumberFormats::Id, _st_variant> cases[] = {
        {0, _st_variant(u"text")},
        {colouredFill, _st_variant(Spreadsheet::ErrorNum)},
        {0, _st_variant(1.25)},
        {colouredFill, _st_variant()},
        {14, _st_variant(45000.5)},
    };
    for (const auto& [id, value] : cases) {
        Spreadsheet::FormattedValue reused, fresh;
        // Leaves colour, leading runs and fill behind in reused. The two ASSERTs prove it, since
        // otherwise the comparison below could pass with nothing to clear.
        table->FormatById(reused, colouredFill, _st_variant(-3.0));
        ASSERT_FALSE(reused.leading.empty());
        ASSERT_FALSE(reused.fill.empty());
        table->FormatById(reused, id, value);
        table->FormatById(fresh, id, value);
        // The identifier is printed on failure; colouredFill and 0 each occur twice, so it narrows
        // the case down but does not name it.
        EXPECT_EQ(reused.color, fresh.color) << id;
        EXPECT_EQ(reused.leading, fresh.leading) << id;
        EXPECT_EQ(reused.fill, fresh.fill) << id;
        EXPECT_EQ(reused.trailing, fresh.trailing) << id;
    }
}
