// The built-in functions through the real compiler and engine, one table
// row per expression, and the value readers they share.

#include "EngineFixture.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Builtins.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "formula/SerialDate.h"

#include <gtest/gtest.h>

namespace VbaBuiltinsTest {

using VbaTest::CEngineFixture;

// One expression may hold several comma-separated arguments of Out.Log, which writes them on one
// line with spaces between; expected is that line without its line break.
struct Row {
    const char* expression;
    const char* expected;
};

// Logs each expression from one Main and compares line by line; an error
// report ends the run and shows as the failing row.
void ExpectRows(const std::vector<Row>& rows)
{
    std::string body = "Sub Main()\n";
    std::string expected;
    for (const Row& row : rows) {
        body += "    Out.Log " + std::string(row.expression) + "\n";
        expected += std::string(row.expected) + "\n";
    }
    body += "End Sub\n";
    // Each call compiles its rows as one module in a fresh fixture, so one row that doesn't
    // compile fails the whole table.
    CEngineFixture fixture({{"Module1", body}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Console(), "");
    EXPECT_EQ(fixture.Output(), expected);
}

TEST(VbaBuiltins, TextConversionAndArrays)
{
    // Some results are easy to break. Chr keeps the low 16 bits, so 65601 - 65536 = 65 gives A,
    // and RGB wraps a red of 256 to 0. Trim leaves a tab alone. StrConv raises first letters but
    // doesn't lower the others. InStrRev ignores case unless told otherwise. CInt rounds halves to
    // the even number: 2.5 to 2, 3.5 to 4. CStr changes to exponent form at 1E15 and at 1E-5.
    ExpectRows({
        {"Asc(\"AB\"), Chr(65601), Mid(\"abc\", 2), InStrRev(\"abcabc\", \"B\")", "65 A bc 5"},
        {"\"[\" & Trim(\"  a b  \") & \"]\", Len(Trim(Chr(9) & \"x\"))", "[a b] 2"},
        {"StrConv(\"hello wORLD\", 3), StrConv(\"a  b\" & Chr(10) & \"c d\", 3)", "Hello WORLD A  B\nC D"},
        {"UBound(Split(\"a,b,c\", \",\")), UBound(Split(\"a,b,c\", \",\"), 2), UBound(Split(\"a,b,c\", \",\", 2))",
         "2 0 1"},
        {"UBound(Array(1, 2, 3)), UBound(Array(1, 2, 3), 2), UBound(Array())", "2 0 -1"},
        {"Choose(2, \"x\", \"y\"), Choose(0, \"x\", \"y\"), RGB(256, 0, 1), RGB(255, 0, 0)", "y 0 65536 255"},
        // Longer argument lists than the few a call keeps in place.
        {"Choose(9, 1, 2, 3, 4, 5, 6, 7, 8, \"i\", 10), Choose(5, 1, 2, 3, 4, \"e\"), Replace(\"aXbXcX\", \"X\", \"-\", 1, 2)",
         "i e a-b-cX"},
        {"TypeName(Array()), IsNull(Empty), Val(\" 12.5kg\")", "Array True 12.5"},
        {"InStr(\"hello\", \"l\"), InStr(4, \"hello\", \"l\"), InStr(1, \"Hello\", \"h\", 1)", "3 4 1"},
        {"InStr(string1:=\"abc\", string2:=\"c\"), InStrRev(\"abcabc\", \"c\", 5)", "3 3"},
        {"IIf(0, \"a\", \"b\"), Len(12345), Len(Empty), \"[\" & Str(7.9) & \"]\"", "b 5 0 [ 7.9]"},
        {"CInt(2.5), CInt(3.5), CInt(-2.5), CInt(\"12\"), CInt(-32768)", "2 4 -2 12 -32768"},
        {"CStr(999999999999999), CStr(1E15), CStr(-123456), CStr(2.5), CStr(-0.0001), CStr(1E-5)",
         "999999999999999 1E+15 -123456 2.5 -0.0001 1E-05"},
        {"StrComp(\"abc\", \"ABD\", 1), StrComp(string1:=\"b\", string2:=\"a\")", "-1 1"},
    });
}

TEST(VbaBuiltins, NumbersAndDates)
{
    // DateToSerial takes month, year, day. The fraction 0.4375 is 10.5 / 24, so the clock stands
    // at 10:30 on 15 March 2024 and the rows below can expect fixed results.
    VBE::PinClock(Utils::DateToSerial(3, 2024, 15) + 0.4375);
    // Sqr(-1) yields a value that isn't equal to itself, hence False. One month back from 15 March
    // crosses the 29 days of February 2024, hence -29. Date - 60 is 15 January, two month
    // boundaries earlier, hence -2. Now is typed Number although Date and Time are typed Date.
    ExpectRows({
        {"Fix(-2.5), Int(-2.5), Abs(\"5\"), Sqr(-1) = Sqr(-1)", "-2 -3 5 False"},
        {"Year(Date), Month(Date), Day(Date), TypeName(Date), TypeName(Now), TypeName(Time)",
         "2024 3 15 Date Number Date"},
        {"Now - Date, Date = DateSerial(2024, 3, 15)", "0.4375 True"},
        {"DateAdd(\"yy\", 1, Date) - Date, DateAdd(number:=-1, interval:=\"m\", date:=Date) - Date", "365 -29"},
        {"DateDiff(\"yyyy\", DateSerial(2023, 1, 1), DateSerial(2024, 1, 2)), DateDiff(\"m\", Date, Date - 60)",
         "1 -2"},
        {"TimeValue(\"1:30\"), TimeValue(\" 12 : 00 \")", "0.0625 0.5"},
    });
    // The pin lives outside the fixture, so it must be released here or later tests would keep
    // running at the fixed time.
    VBE::PinClock(std::nullopt);
}

// Format writes through the book's number formats: codes with sections,
// dates and times, the two named formats, and the value itself when no
// format is given.
TEST(VbaBuiltins, FormatThroughTheBookNumberFormats)
{
    VBE::PinClock(Utils::DateToSerial(3, 2024, 15) + 0.4375);
    // A format code rounds halves away from zero, so Format(2.5, "0") is 3 where CInt gives 2.
    // Without a code the value passes through with its type, which is why Format(42) + 1 adds up
    // to 43; an empty code gives the plain text of the number. The spaces inside the brackets come
    // from the Currency format and are part of the result.
    ExpectRows({
        {"Format(1234.5, \"#,##0.00\"), Format(-3, \"0;(0)\"), Format(0, \"0.0;-0.0;\"\"zero\"\"\")",
         "1,234.50 (3) zero"},
        {"Format(0.256, \"Percent\"), Format(0.256, \"PERCENT\"), Format(0.256, \"0%\")", "25.60% 25.60% 26%"},
        {"\"[\" & Format(1234.5, \"Currency\") & \"]\", \"[\" & Format(-2, \"currency\") & \"]\"",
         "[ $1,234.50 ] [ $(2.00)]"},
        {"Format(DateSerial(2024, 2, 29), \"yyyy-mm-dd\"), Format(Date, \"d mmm yyyy\"), Format(Now, \"hh:mm\")",
         "2024-02-29 15 Mar 2024 10:30"},
        {"Format(0.75, \"h:mm AM/PM\"), Format(3.14159, \"\"), Format(2.5, \"0\")", "6:00 PM 3.14159 3"},
        {"TypeName(Format(42)), Format(42) + 1, TypeName(Format()), TypeName(Format(1, \"0\"))",
         "Number 43 Empty String"},
    });
    VBE::PinClock(std::nullopt);
}

// Called outside running code there is no book: the same engine formats.
TEST(VbaBuiltins, FormatWithoutRunningCodeUsesTheFormatEngine)
{
    // This engine has no modules loaded and nothing running, which is the state the test needs
    // when it calls the function table directly.
    VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
    const VBE::CBuiltinFunctions& table = VBE::CBuiltinFunctions::Instance();
    struct FormatCase {
        double value;
        const char16_t* code;
        const char16_t* expected;
    };
    for (const FormatCase& row : {FormatCase{1234.5, u"#,##0.00", u"1,234.50"}, FormatCase{0.5, u"Percent", u"50.00%"},
                                  FormatCase{-2, u"Currency", u" $(2.00)"}}) {
        _st_variant value(row.value);
        _st_variant code{std::u16string(row.code)};
        VBE::CArguments arguments;
        // Arguments are added by address in the order Format declares them, value first and code
        // second; both locals stay in scope until the call has returned.
        arguments.Add(&value);
        arguments.Add(&code);
        _st_variant result;
        table.CallById(table.FindFunctionID(u"FORMAT"), arguments, result);
        EXPECT_EQ(result.ToString(), row.expected) << Utils::ToUtf8(row.code);
    }
    // The instance is shared by the whole process, so it is cleared for the tests that follow.
    VBE::CEngine::SetInstance(nullptr);
}

TEST(VbaBuiltins, RndRepeatsItsSequenceInEveryRun)
{
    auto run = [] {
        // Without the restart a second run would continue the sequence where the first one
        // stopped, and the two outputs would differ.
        VBE::RestartRandomSequence();
        CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\n Out.Log Rnd, Rnd, Rnd(3), Rnd\nEnd Sub\n"}});
        fixture.Run("Main");
        return fixture.Output();
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
    // Rnd(3) skips three values: the fourth number is the one after it.
    VBE::RestartRandomSequence();
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\n Out.Log Rnd, Rnd, Rnd, Rnd, Rnd, Rnd, Rnd\nEnd Sub\n"}});
    fixture.Run("Main");
    std::vector<std::string> plain;
    std::string line = fixture.Output();
    // A number is stored only when a space or line break follows it; the line break that ends the
    // log line therefore delivers the seventh.
    for (std::size_t at = 0, next; (next = line.find_first_of(" \n", at)) != std::string::npos; at = next + 1)
        plain.push_back(line.substr(at, next - at));
    // Must stop the test on failure, because the next check indexes up to plain[6].
    ASSERT_EQ(plain.size(), 7u);
    // The first two calls give plain[0] and plain[1]. Rnd(3) passes over plain[2] to plain[4] and
    // answers plain[5], and the last call gives plain[6].
    EXPECT_EQ(first, plain[0] + " " + plain[1] + " " + plain[5] + " " + plain[6] + "\n");
}

// A host object whose default member answers a fixed value, or one without
// a default member.
class CDefaultObject : public VbaTest::CTestObject {
public:
    CDefaultObject(_st_variant value, bool hasDefault) : value(std::move(value)), hasDefault(hasDefault) {}
    bool Invoke(const std::u16string&, const VBE::CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        // Value answers by name whatever hasDefault says; the flag changes only what DefaultMember
        // reports.
        if (!Utils::EqualsNoCase(name, u"Value"))
            return CTestObject::GetProperty(name, result);
        result = value;
        return true;
    }
    // An empty name tells the readers that there is no default member to read.
    std::u16string DefaultMember() const override { return hasDefault ? u"Value" : u""; }
    _st_variant value;
    bool hasDefault;
};

_st_variant ObjectValue(_st_variant value, bool hasDefault)
{
    _st_variant holder;
    holder.SetObject(new CDefaultObject(std::move(value), hasDefault), false);
    return holder;
}

TEST(VbaBuiltins, ReadersGiveTheDefaultForOtherKinds)
{
    // The readers look through an object to its default member but don't convert between kinds:
    // the object holding 7 reads as 7, while the text "7" and a date fall back to the given
    // default.
    const _st_variant seven = ObjectValue(7.0, true);
    EXPECT_EQ(VBE::ToNumber(&seven, -1), 7);
    const _st_variant text(u"7");
    EXPECT_EQ(VBE::ToNumber(&text, -1), -1);
    const _st_variant date(45000.0, VariantType::Date);
    EXPECT_EQ(VBE::ToNumber(&date, -1), -1);
    const _st_variant one(1.0);
    EXPECT_TRUE(VBE::ArgumentAs<bool>(&one, true, VariantType::Boolean));
    EXPECT_EQ(VBE::ArgumentAs<std::int32_t>(&one, 5, VariantType::Number), 1);
    const _st_variant negative(-2.9);
    // Narrowing to an integer cuts toward zero, so -2.9 becomes -2, not -3.
    EXPECT_EQ(VBE::ArgumentAs<std::int32_t>(&negative, 0, VariantType::Number), -2);
    EXPECT_EQ(VBE::ArgumentAs<std::uint8_t>(&_st_variant::Empty(), 9, VariantType::Number), 9);
    EXPECT_EQ(VBE::ArgumentAs<double>(nullptr, 4.5, VariantType::Number), 4.5);
    const _st_variant truth(true);
    EXPECT_EQ(VBE::ToString(&truth), u"TRUE");
    EXPECT_EQ(VBE::ToString(nullptr), u"");
    const _st_variant named = ObjectValue(u"abc", true);
    EXPECT_EQ(VBE::TextOf(&named), u"abc");
    // TextOf accepts text only and answers an empty string for a number, unlike ToString, which
    // also writes out a Boolean.
    EXPECT_EQ(VBE::TextOf(&one), u"");
    EXPECT_EQ(VBE::ResolveValue(&named, true).GetString(), u"abc");
    // With false the default member is not read and the object itself comes back.
    EXPECT_EQ(VBE::ResolveValue(&named, false).Type(), VariantType::Object);
}

TEST(VbaBuiltins, ObjectWithoutDefaultMemberIsAnInvalidType)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\n Out.Log Len(Plain)\nEnd Sub\n"}},
                           [](VbaTest::CTestHost& host) {
                               // The global is registered in capitals although the module writes
                               // Plain. Its object has a Value property but names no default
                               // member, so Len has nothing to read and the run ends with error
                               // 95.
                               host.globals.push_back(
                                   {u"PLAIN", Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(
                                                  new CDefaultObject(1.0, false))});
                           });
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "! 95 Invalid type\n");
    // Under Resume Next the reader goes on with its default.
    const _st_variant plain = ObjectValue(1.0, false);
    // Mode 0 is set directly on the engine because the reader is called here from C++, with no On
    // Error statement to set it.
    fixture.Engine().OnErrorState().mode = 0;
    EXPECT_EQ(VBE::ToNumber(&plain, 3), 3);
    fixture.Engine().OnErrorState().mode = 1;
    // Going on with the default doesn't hide the failure: the error stays recorded on the engine,
    // even after the mode is set back to 1.
    ASSERT_TRUE(fixture.Engine().LastError());
    EXPECT_EQ(fixture.Engine().LastError()->message, u"Invalid type");
}

} // namespace VbaBuiltinsTest
