// Parsing number-format codes into sections, value formats and date items.

#include "workbook/formats/FormatCode.h"

#include "foundation/CastVisitor.h"
#include "model/Color.h"

#include <utility>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormatProcessor;

namespace number_format_code_test {

// Asks the section's format for its concrete type through a visitor: the result is the number
// format, or null when the section holds another kind. The pointer leads into the parsed format,
// so it may be used only while the CParsedFormat behind the section lives, and section.format must
// be set.
const CNumberFormat* AsNumber(const CSection& section)
{
    Utils::CCastVisitor<const CNumberFormat, Visitors::CFormat> cast;
    std::as_const(*section.format).Accept(static_cast<Visitors::CFormat&>(cast));
    return cast.Result();
}

// Works as AsNumber does, for dates and with the same lifetime rule. A null result is how
// IsDateCode tells a code such as "General" from a date.
const CDateFormat* AsDate(const CSection& section)
{
    Utils::CCastVisitor<const CDateFormat, Visitors::CFormat> cast;
    std::as_const(*section.format).Accept(static_cast<Visitors::CFormat&>(cast));
    return cast.Result();
}

// Copies of a section's value format, so that no pointer outlives the parse.
CNumberFormat NumberOf(std::u16string_view code, size_t section = 0)
{
    const CParsedFormat parsed = ParseFormat(code);
    // The index is checked first because a code can have fewer sections than the caller asks for.
    const CNumberFormat* number = section < parsed->size() ? AsNumber((*parsed)[section]) : nullptr;
    EXPECT_NE(number, nullptr);
    // EXPECT_NE records a failure but does not return, so a default format stands in and the
    // caller's checks go on without a null pointer.
    return number ? *number : CNumberFormat();
}

bool IsDateCode(std::u16string_view code)
{
    // Kept in a local because AsDate's pointer leads into it. Section 0 is read next, so the code
    // must not be empty: an empty one has no sections.
    const CParsedFormat parsed = ParseFormat(code);
    return AsDate((*parsed)[0]) != nullptr;
}

// Keeps only the text of the runs, so a comparison made through it says nothing of a run's flag;
// tests that care compare whole CRun values.
std::vector<std::u16string> Texts(const CRuns& runs)
{
    std::vector<std::u16string> out;
    for (const CRun& run : runs)
        out.push_back(run.text);
    return out;
}

// Date items as short names: "h", ":", "mm", "AM/PM", "[mm]" ...
class CItemNames final : public Visitors::Date::CItem {
public:
    using Visitors::Date::CItem::Visit;
    void Visit(const Date::CItemValue& item) override
    {
        // Indexed by item.kind, so the order must follow the numbering of the kinds, 0 to 20, and
        // a new kind needs its name at the matching place. "m" and "mm" (2 and 3) are months, "MM"
        // and "M" (11 and 13) minutes.
        static const char* const kNames[] = {"d",  "dd", "m",  "mm", "mmm", "mmmm", "y",  "yy",  "yyyy",
                                             "h",  "hh", "MM", "ss", "M",   "s",    "ddd", "dddd",
                                             ".0", ".00", ".000", "mmmmm"};
        // A negative kind has no place in the table: the code "mmmmmm" yields one and shows as
        // "?".
        names.push_back(item.kind < 0 ? "?" : kNames[item.kind]);
    }
    // Each UTF-16 unit is narrowed to one char, which keeps ASCII literals such as "/" and " year"
    // as they are.
    void Visit(const Date::CItemText& item) override { names.push_back(std::string(item.text.begin(), item.text.end())); }
    void Visit(const Date::CItemAmPm& item) override
    {
        // Joining both markers keeps their case and length visible to the test: "AM|PM", "am|pm"
        // and "a|p" all differ.
        names.push_back(std::string(item.morning.begin(), item.morning.end()) + "|" +
                        std::string(item.afternoon.begin(), item.afternoon.end()));
    }
    void Visit(const Date::CItemTimeInHours&) override { names.push_back("[h]"); }
    void Visit(const Date::CItemTimeInMinutes&) override { names.push_back("[mm]"); }
    void Visit(const Date::CItemTimeInSeconds&) override { names.push_back("[ss]"); }
    std::vector<std::string> names;
};

std::vector<std::string> ItemNames(const CDateFormat& format)
{
    CItemNames visitor;
    for (const auto& item : format.items)
        std::as_const(*item).Accept(static_cast<Visitors::Date::CItem&>(visitor));
    return visitor.names;
}

using Names = std::vector<std::string>;

} // namespace number_format_code_test

using namespace number_format_code_test;

TEST(NumberFormatCode, SectionsColoursAndLiteralRuns)
{
    const CParsedFormat parsed = ParseFormat(u"#,##0;[Red](#,##0)");
    ASSERT_EQ(parsed->size(), 2u);
    // With two sections the second formats negative numbers, so its parentheses take the place of
    // the minus sign.
    const CSection& negative = (*parsed)[1];
    EXPECT_EQ(negative.color, Spreadsheet::Color::FromRgb(Spreadsheet::MakeColorRef(255, 0, 0)));
    EXPECT_EQ((*parsed)[0].color.Type, Spreadsheet::Color::Automatic);
    const CNumberFormat* number = AsNumber(negative);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Texts(number->prefix), std::vector<std::u16string>{u"("});
    EXPECT_EQ(Texts(number->suffix), std::vector<std::u16string>{u")"});
    EXPECT_EQ(number->thousandsSeparator, u',');
    // The comma stands between digit placeholders, so it groups thousands and leaves the scale at
    // 1.
    EXPECT_EQ(number->scale, 1.0);

    EXPECT_EQ(ParseFormat(u"0;")->size(), 2u);
    // Called for the check inside NumberOf: the empty section after the ";" must still be a number
    // format. The returned copy is not needed.
    NumberOf(u"0;", 1);
    EXPECT_EQ(ParseFormat(u"")->size(), 0u);
    // A ";" inside quotes does not end the section.
    EXPECT_EQ(ParseFormat(u"0\" a;b\"")->size(), 1u);

    // The tenth colour of the palette is its entry 17 (dark green): the
    // first eight entries are fixed.
    for (const char16_t* code : {u"[Color 10]0", u"[Color10]0", u"[COLOR10]0"})
        EXPECT_EQ((*ParseFormat(code))[0].color, Spreadsheet::Color(Spreadsheet::Color::Indexed, 17));
}

TEST(NumberFormatCode, NumberFlagsAndCounts)
{
    const CNumberFormat percentFormat = NumberOf(u"0.00%");
    const CNumberFormat* percent = &percentFormat;
    EXPECT_TRUE(percent->percent);
    EXPECT_TRUE(percent->decimalPoint);
    EXPECT_EQ(percent->decimalZeros, 2);
    EXPECT_EQ(percent->integerZeros, 1);
    // The factor for the percent sign has its own field, apart from the scale that trailing commas
    // set.
    EXPECT_EQ(percent->percentScale, 100.0);
    EXPECT_EQ(percent->suffix, (CRuns{{u"%", false}})) << "the sign stands where it is written";

    const CNumberFormat fractionFormat = NumberOf(u"# ?/?");
    const CNumberFormat* fraction = &fractionFormat;
    EXPECT_EQ(fraction->integerHashes, 1);
    // In a fraction code the text between the integer part and the numerator takes the place of
    // the decimal separator, here the space.
    EXPECT_EQ(fraction->decimalSeparator, u" ");
    EXPECT_TRUE(fraction->fraction);
    // The "?" of the numerator is counted with the decimals; the one after the slash is not, or
    // this would be 2.
    EXPECT_EQ(fraction->decimalQuestions, 1);
    EXPECT_EQ(fraction->decimalZeros + fraction->decimalHashes, 0);

    // Only commas after the last digit placeholder scale.
    EXPECT_EQ(NumberOf(u"#,##0,").scale, 1000.0);
    // The two commas do different work: the one inside the digits groups, the one after the last
    // digit divides by 1000.
    EXPECT_EQ(NumberOf(u"#,##0,").thousandsSeparator, u',');
    // Each trailing comma divides by 1000, so two give 1000 * 1000 = 1e6.
    EXPECT_EQ(NumberOf(u"0.0,,").scale, 1e6);
    // A lone trailing comma only scales, so no group separator is set.
    EXPECT_EQ(NumberOf(u"0,").thousandsSeparator, 0);

    const CNumberFormat scientificFormat = NumberOf(u"0.00E+00");
    const CNumberFormat* scientific = &scientificFormat;
    EXPECT_EQ(scientific->decimalZeros, 2);
    // The zeros after "E+" are counted here and not as decimals, which stay at 2.
    EXPECT_EQ(scientific->exponentDigits, 2);
    EXPECT_TRUE(scientific->exponentPlus);
    EXPECT_TRUE(scientific->suffix.empty());
}

TEST(NumberFormatCode, AccountingFillAndSpacing)
{
    // "_(" becomes a run flagged true, which stands for the width of its character, while "$" is a
    // plain run. "* " makes the space the fill character, and what stands before it goes to
    // preFill.
    const CParsedFormat parsed = ParseFormat(u"_($* #,##0.00_)");
    const CSection& section = (*parsed)[0];
    ASSERT_EQ(section.preFill.size(), 2u);
    EXPECT_EQ(section.preFill[0], (CRun{u"(", true}));
    EXPECT_EQ(section.preFill[1], (CRun{u"$", false}));
    EXPECT_EQ(section.fill, u" ");
    const CNumberFormat* number = AsNumber(section);
    // The runs before the fill belong to the section, so the number's own prefix stays empty.
    EXPECT_TRUE(number->prefix.empty());
    ASSERT_EQ(number->suffix.size(), 1u);
    EXPECT_EQ(number->suffix[0], (CRun{u")", true}));

    // A currency group shows its symbol, a locale group nothing.
    EXPECT_EQ(Texts(NumberOf(u"[$\u20AC-407]#,##0").prefix), std::vector<std::u16string>{u"\u20AC"});
    // Nothing stands between "$" and "-", so there is no symbol to show and no run is made.
    EXPECT_TRUE(NumberOf(u"[$-409]#,##0").prefix.empty());
}

TEST(NumberFormatCode, DateItems)
{
    // Whether an "m" is a month or a minute depends on its neighbours: after hours ("h:mm") or
    // before seconds ("mm:ss.0", and "mmss.0" with no separator) it is a minute, otherwise a
    // month. "m/d/yy h:mm" has both. The group "[$-F400]" adds no item.
    struct Case {
        const char16_t* code;
        Names items;
    } cases[] = {
        {u"[mm]", {"[mm]"}},
        {u"h:mm AM/PM", {"h", ":", "MM", " ", "AM|PM"}},
        {u"h:mm am/pm", {"h", ":", "MM", " ", "am|pm"}},
        {u"[$-F400]h:mm:ss AM/PM", {"h", ":", "MM", ":", "ss", " ", "AM|PM"}},
        {u"[h]:mm:ss", {"[h]", ":", "MM", ":", "ss"}},
        {u"mm/dd/yyyy", {"mm", "/", "dd", "/", "yyyy"}},
        {u"MM/DD/YYYY", {"mm", "/", "dd", "/", "yyyy"}},
        {u"m/d/yy h:mm", {"m", "/", "d", "/", "yy", " ", "h", ":", "MM"}},
        {u"yyyy-mm-dd hh:mm:ss", {"yyyy", "-", "mm", "-", "dd", " ", "hh", ":", "MM", ":", "ss"}},
        {u"mm:ss.0", {"MM", ":", "ss", ".0"}},
        {u"mmss.0", {"MM", "ss", ".0"}},
        {u"dddd mmmm d", {"dddd", " ", "mmmm", " ", "d"}},
        {u"dddd", {"dddd"}},
        {u"h:m:s a/p", {"h", ":", "M", ":", "s", " ", "a|p"}},
        {u"yyyy\" year\"", {"yyyy", " year"}},
        // As the cached values of the public book TEXT.xlsx (ironcalc's calc
        // tests) show them: "ddddd" is "dddd", "mmmmm" the first letter,
        // "y" two digits and "yyy" or more four.
        {u"d ddddd", {"d", " ", "dddd"}},
        {u"ddddd/mmmmm/yyyyy", {"dddd", "/", "mmmmm", "/", "yyyy"}},
        {u"m/d/y", {"m", "/", "d", "/", "yy"}},
        {u"ddd--/--mmm--/++yyy", {"ddd", "--/--", "mmm", "--/++", "yyyy"}},
        {u"mmmmmm", {"?"}},
    };
    for (const Case& c : cases) {
        const CParsedFormat parsed = ParseFormat(c.code);
        ASSERT_EQ(parsed->size(), 1u);
        const CDateFormat* date = AsDate((*parsed)[0]);
        // The code is narrowed for the message; the pointer needs its length worked out because
        // the string is built from a range.
        ASSERT_NE(date, nullptr) << std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code));
        EXPECT_EQ(ItemNames(*date), c.items);
    }
    const CParsedFormat twelveHours = ParseFormat(u"h AM/PM");
    // The AM/PM marker is what turns the 24-hour clock off.
    EXPECT_FALSE(AsDate((*twelveHours)[0])->hours24);
    // Quoted letters and "General" stay out of dates.
    EXPECT_FALSE(IsDateCode(u"0 \"days\""));
    EXPECT_FALSE(IsDateCode(u"General"));
    EXPECT_TRUE(IsDateCode(u"yy"));
}

TEST(NumberFormatCode, ConditionsAndUnrecognisedGroups)
{
    const CParsedFormat parsed = ParseFormat(u"[>=100][Blue]0;[<0]0.0;0.00");
    ASSERT_EQ(parsed->size(), 3u);
    ASSERT_TRUE((*parsed)[0].condition);
    // The condition is already split into operator and operand, and the colour group after it does
    // not disturb it.
    EXPECT_EQ((*parsed)[0].conditionTest.op, CConditionTest::GreaterEqual);
    EXPECT_EQ((*parsed)[0].conditionTest.operand, 100.0);
    EXPECT_EQ((*parsed)[1].conditionTest.op, CConditionTest::Less);
    // The last section has no condition, so it is left for the values the two before it refuse.
    EXPECT_FALSE((*parsed)[2].condition);

    // An unknown group makes an empty body a date without items; a "[" with
    // no "]" is read as body text.
    const CParsedFormat unknown = ParseFormat(u"[Purple]");
    ASSERT_NE(AsDate((*unknown)[0]), nullptr);
    EXPECT_TRUE(AsDate((*unknown)[0])->items.empty());
    EXPECT_EQ((*ParseFormat(u"[Red")).size(), 1u);
}

TEST(NumberFormatCode, BuiltInCodes)
{
    // Identifier 0 and the unlisted 50 both give an empty code, so the text alone does not tell
    // General from an unknown identifier.
    EXPECT_EQ(BuiltInFormatCode(0), u"");
    EXPECT_EQ(BuiltInFormatCode(4), u"#,##0.00");
    EXPECT_EQ(BuiltInFormatCode(19), u"h:mm:ss AM/PM");
    EXPECT_EQ(BuiltInFormatCode(21), u"h:mm:ss");
    EXPECT_EQ(BuiltInFormatCode(50), u"");
    // Other writers leave 41 to 47 out of their format lists: the
    // accounting formats, then the elapsed times.
    EXPECT_EQ(BuiltInFormatCode(41), u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    EXPECT_EQ(BuiltInFormatCode(42), u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
    EXPECT_EQ(BuiltInFormatCode(43), u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
    EXPECT_EQ(BuiltInFormatCode(45), u"mm:ss");
    EXPECT_EQ(BuiltInFormatCode(46), u"[h]:mm:ss");
    // There is no separator here, so reading it as minutes rests on the "mmss.0" case in
    // DateItems.
    EXPECT_EQ(BuiltInFormatCode(47), u"mmss.0");
}
