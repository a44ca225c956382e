#include "EngineFixture.h"

#include "vba/BuiltinFunctions.h"
#include "vba/WorkbookEngine.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

namespace VbaRuntimeTest {

using VbaTest::CEngineFixture;

// A host collection with a default Value property, Count and Item(i); it
// records the members it was asked for.
class CRecordingCollection : public VbaTest::CTestObject {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override
    {
        if (!Utils::EqualsNoCase(name, u"Item"))
            return false;
        const double index = arguments.Value(0) ? arguments.Value(0)->ToDouble() : 0;
        calls.push_back("Item " + Utils::ToUtf8(_st_variant(index).ToString()));
        result = index * 10;
        return true;
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (Utils::EqualsNoCase(name, u"Count")) {
            result = 3.0;
            return true;
        }
        if (Utils::EqualsNoCase(name, u"Value")) {
            result = value;
            return true;
        }
        return CTestObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& newValue) override
    {
        calls.push_back("Set " + Utils::ToUtf8(name));
        value = newValue;
        return true;
    }
    std::u16string DefaultMember() const override { return u"Value"; }
    std::vector<std::string> calls;
    _st_variant value = 1.0;
};

struct CollectionFixture {
    explicit CollectionFixture(const std::string& body)
        : collection(Spreadsheet::SharedPtr<CRecordingCollection>::Adopt(new CRecordingCollection)),
          fixture(VbaTest::ModuleList{{"Module1", body}},
                  [this](VbaTest::CTestHost& host) { host.globals.push_back({u"ITEMS", collection}); })
    {
    }
    Spreadsheet::SharedPtr<CRecordingCollection> collection;
    CEngineFixture fixture;
};

// Each expression logged by Out.Log, with the type the value arrived as.
TEST(VbaRuntime, OperatorResultsKeepTheirTypes)
{
    const struct {
        const char* expression;
        VariantType type;
        const char* text;
    } cases[] = {
        {"2 + \"3\"", VariantType::Number, "5"},       {"\"a\" + 1", VariantType::String, "a1"},
        {"\"0\" + 1", VariantType::Number, "1"},       {"\"2\" + \"3\"", VariantType::Number, "5"},
        {"1 & 2", VariantType::String, "12"},          {"1234567 & \"\"", VariantType::String, "1234567"},
        {"3 And 5", VariantType::Number, "1"},         {"True And 5", VariantType::Boolean, "True"},
        {"Not 5", VariantType::Boolean, "False"},      {"5 = \"5\"", VariantType::Boolean, "False"},
        {"7 \\ 2", VariantType::Number, "3"},          {"7.5 \\ 1", VariantType::Number, "8"},
        {"\"x\" & True", VariantType::String, "xTrue"}, {"1 / 3 & \"\"", VariantType::String, "0.333333333333333"},
    };
    for (const auto& c : cases) {
        CEngineFixture fixture(
            VbaTest::ModuleList{{"Module1", std::string("Sub Main()\nOut.Log ") + c.expression + "\nEnd Sub\n"}});
        fixture.Run("Main");
        ASSERT_EQ(fixture.host.out->values.size(), 1u) << c.expression << fixture.Output() << fixture.Console();
        EXPECT_EQ(fixture.host.out->values[0].Type(), c.type) << c.expression;
        EXPECT_EQ(fixture.host.out->lines[0], c.text) << c.expression;
    }
}

// A Boolean stands for -1 wherever it converts to a number (typed stores
// of variables, array elements and function results, from the value or from
// a text, CInt and CLng, and unary minus; so a Byte cannot hold True), and
// a number made by negation is never a negative zero. The dialect's own
// refusals stay: a Boolean is no operand of the binary operators, a
// ParamArray parameter is the one argument at its place, and a variable
// holding an array takes only an array. Each row runs in a body that runs as written and in one a label
// keeps on the statement walk; "@" names the function.
TEST(VbaRuntime, BooleansConvertAsMinusOneOnEveryPath)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim i As Integer: i = True: @ = i", "-1"},
        {"Dim l As Long: a = 2: l = (a > 1): @ = l * 5", "-5"},
        {"Dim d As Double: d = \"true\": @ = d", "-1"},
        {"Dim c As Currency: c = \"True\": @ = c * 3", "-3"},
        {"Dim a(1) As Integer: a(1) = (2 > 1): @ = a(1) & I16() & CInt(True) & CLng(\"true\")", "-1-1-1-1"},
        {"Dim y As Byte: y = 7: On Error Resume Next: y = (2 > 1): @ = Err.Number & \":\" & y", "6:7"},
        {"@ = -True & -(2 < 1)", "10"},
        {"@ = -False", "0"},
        {"x = 0: @ = -x", "0"},
        {"@ = Str(True) & Str(2 < 1)", "-1 0"},
        {"On Error Resume Next: a = 2: x = (a > 1) * 5: @ = Err.Description & x", "Invalid Type0"},
        {"@ = Bounds(Array(4, 5, 6), 9)", "0:2"},
        {"On Error Resume Next: x = Bounds(4, 5, 6): @ = Err.Description & IsEmpty(x)", "LBound: array expectedTrue"},
        {"On Error Resume Next: r = Arr3(): r = 5: @ = Err.Description & UBound(r)", "Invalid Type2"},
    };
    for (const auto& c : cases) {
        std::string flat = c.body;
        std::string walked = c.body;
        for (std::size_t at; (at = flat.find('@')) != std::string::npos;)
            flat.replace(at, 1, "F");
        for (std::size_t at; (at = walked.find('@')) != std::string::npos;)
            walked.replace(at, 1, "FT");
        CEngineFixture fixture(VbaTest::ModuleList{
            {"Module1", "Sub Main()\nOut.Log F(), FT()\nEnd Sub\n"
                        "Function F()\n" + flat + "\nEnd Function\n"
                        "Function FT()\nT:\n" + walked + "\nEnd Function\n"
                        "Function Bounds(ParamArray args())\nBounds = LBound(args) & \":\" & UBound(args)\nEnd Function\n"
                        "Function Arr3()\nArr3 = Array(1, 2, 3)\nEnd Function\n"
                        "Function I16() As Integer\nI16 = True\nEnd Function\n"}});
        fixture.Run("Main");
        EXPECT_EQ(fixture.Output(), std::string(c.result) + " " + c.result + "\n") << c.body;
    }
}

// The row's code as the body of F, which the flat form runs, and of FT,
// whose label keeps it on the statement walk ("@" names the function);
// Main logs both results. Module1 holds them after `declarations`, and
// Module2, linked after it, holds `other`. Gives the output and the
// book's console.
struct Ran {
    std::string output;
    std::string console;
};

// The body with "@" naming the function.
std::string Naming(std::string body, const char* name)
{
    for (std::size_t at; (at = body.find('@')) != std::string::npos;)
        body.replace(at, 1, name);
    return body;
}

Ran FlatAndWalked(const std::string& body, const std::string& declarations = "",
                             const std::string& other = "")
{
    const std::string flat = Naming(body, "F");
    const std::string walked = Naming(body, "FT");
    VbaTest::ModuleList modules{{"Module1", declarations + "\nSub Main()\nOut.Log F(), FT()\nEnd Sub\n"
                                                           "Function F()\n" + flat + "\nEnd Function\n"
                                                           "Function FT()\nT:\n" + walked + "\nEnd Function\n"}};
    if (!other.empty())
        modules.push_back({"Module2", other});
    CEngineFixture fixture(modules);
    fixture.Run("Main");
    return {fixture.Output(), fixture.Console()};
}

// A module-level constant has its value wherever it is declared: in a
// module linked later (read by a constant or by an array's bounds), further
// down its own module, through a chain across modules. A constant defined
// by itself, directly or in a circle, is reported once, under the name of
// the constant whose declaration found the circle; every constant of the
// circle stays Empty (none runs a second time with the others Empty), and
// the declarations after it still run.
TEST(VbaRuntime, ModuleConstantsAreEvaluatedByWhatTheyName)
{
    const struct {
        const char* declarations;
        const char* other;
        const char* body;
        const char* result;
        const char* console;
    } cases[] = {
        {"Dim a(N)\nConst M = N * 2", "Public Const N = 3", "@ = UBound(a) & M", "36", ""},
        {"Const A = B + 1\nDim c(B)\nPrivate Const B = 4", "", "@ = A & UBound(c)", "54", ""},
        {"Public Const X = Y * 10", "Public Const Y = Z + 1\nPrivate Const Z = 2\nConst W = X + Y", "@ = X & W",
         "3033", ""},
        {"Const A = A + 1\nConst B = 2", "", "@ = IsEmpty(A) & B", "True2",
         "VBA> Constant 'A' is defined in terms of itself"},
        {"Public Const P = Q\nDim d(2)", "Public Const Q = R\nConst R = P", "@ = IsEmpty(P) & IsEmpty(Q) & UBound(d)",
         "TrueTrue2", "VBA> Constant 'P' is defined in terms of itself"},
        {"Const A = B + 1\nConst B = C + 1\nConst C = A + 1\nDim d(2)", "",
         "@ = IsEmpty(A) & IsEmpty(B) & IsEmpty(C) & UBound(d)", "TrueTrueTrue2",
         "VBA> Constant 'A' is defined in terms of itself"},
        {"Public Const A = B + 1\nPublic Const C = A + 1", "Public Const B = C + 1",
         "@ = IsEmpty(A) & IsEmpty(B) & IsEmpty(C)", "TrueTrueTrue", "VBA> Constant 'A' is defined in terms of itself"},
        {"Public Const A = B * 2\nPublic Const B = 3", "Public Const D = B + A", "@ = A & B & D", "639", ""},
        // A failing constant of a module linked later is reported by that
        // module's own link alone; the one naming it stays Empty.
        {"Public Const X = Q\nDim a(3)", "Public Const Q = 1 / 0", "@ = IsEmpty(X) & UBound(a)", "True3",
         "VBA> Division by zero"},
    };
    for (const auto& c : cases) {
        const Ran ran = FlatAndWalked(c.body, c.declarations, c.other);
        EXPECT_EQ(ran.output, std::string(c.result) + " " + c.result + "\n") << c.declarations;
        EXPECT_EQ(ran.console, c.console) << c.declarations;
    }
}

// A store that fails (out of the type's range, or a text that is no value
// of it) changes nothing: under Resume Next the variable keeps what it held,
// for every declared type, an element of a typed array, a typed parameter
// and a member of a user-defined Type, on both forms.
TEST(VbaRuntime, AFailedTypedStoreKeepsTheOldValue)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim x As Integer: x = 5: x = 40000: @ = x & \"/\" & Err.Number", "5/6"},
        {"Dim x As Integer: x = 5: x = \"abc\": @ = x & \"/\" & Err.Number", "5/95"},
        {"Dim x As Long: x = 5: x = 3E+10: @ = x & \"/\" & Err.Number", "5/6"},
        {"Dim x As Byte: x = 5: x = 300: @ = x & \"/\" & Err.Number", "5/6"},
        {"Dim x As Byte: x = 5: x = -1: @ = x & \"/\" & Err.Number", "5/6"},
        {"Dim x As Boolean: x = True: x = \"maybe\": @ = x & \"/\" & Err.Number", "True/95"},
        {"Dim x As Date: x = 2: x = \"abc\": @ = x & \"/\" & Err.Number", "2/95"},
        {"Dim x As Date: x = 2: x = True: @ = x & \"/\" & Err.Number", "2/95"},
        {"Dim x As Currency: x = 5: x = 1E+20: @ = x & \"/\" & Err.Number", "5/6"},
        {"Dim x As Double: x = 5: x = \"abc\": @ = x & \"/\" & Err.Number", "5/95"},
        {"Dim x As Single: x = 5: x = \"abc\": @ = x & \"/\" & Err.Number", "5/95"},
        {"Dim a(1) As Integer: a(1) = 5: a(1) = 40000: @ = a(1) & \"/\" & Err.Number", "5/6"},
        {"Dim a(1) As Long: a(1) = 5: a(1) = \"abc\": @ = a(1) & \"/\" & Err.Number", "5/95"},
        {"@ = Keep(5)", "5/6"},
        {"m = 5: m = 40000: @ = m & \"/\" & Err.Number", "5/6"},
        {"m = 5: m = \"abc\": @ = m & \"/\" & Err.Number", "5/95"},
        {"ma(0) = 5: ma(0) = 40000: @ = ma(0) & \"/\" & Err.Number", "5/6"},
        {"@ = KeepV(5)", "5/95"},
        {"Dim p As Pair: p.n = 5: p.n = 40000: @ = p.n & \"/\" & Err.Number", "5/6"},
    };
    const std::string other = "Public Type Pair\nn As Integer\nEnd Type\n"
                              "Function Keep(p As Integer)\nOn Error Resume Next\np = 40000\n"
                              "Keep = p & \"/\" & Err.Number\nEnd Function\n"
                              "Function KeepV(ByVal p As Integer)\nOn Error Resume Next\np = \"abc\"\n"
                              "KeepV = p & \"/\" & Err.Number\nEnd Function\n";
    for (const auto& c : cases) {
        const Ran ran = FlatAndWalked(std::string("On Error Resume Next\n") + c.body,
                                      "Dim m As Integer, ma(1) As Integer", other);
        EXPECT_EQ(ran.output, std::string(c.result) + " " + c.result + "\n") << c.body;
    }
}

// Which parameters were given an argument is known at every position, past
// the 64th too: an Empty given to a typed parameter converts as a store
// does there as it does at the first positions, and one left out starts
// there as it does at the first positions. On both forms.
TEST(VbaRuntime, ParametersPastTheSixtyFourthAreBoundAsTheFirstOnes)
{
    std::string parameters = "p1, ByVal q2 As Long, ByVal q3 As String, ";
    for (int i = 4; i <= 64; ++i)
        parameters += "p" + std::to_string(i) + ", ";
    const std::string other = "Function Many(" + parameters +
                              "ByVal q65 As Long, ByVal q66 As String)\n"
                              "Many = TypeName(q2) & q2 & TypeName(q3) & \"|\" & TypeName(q65) & q65 & TypeName(q66)\n"
                              "End Function\n";
    // The arguments at positions 4 to 64.
    std::string middle;
    for (int i = 4; i <= 64; ++i)
        middle += std::to_string(i) + ", ";
    const struct {
        std::string body;
        const char* result;
    } cases[] = {
        {"@ = Many(1, e, e, " + middle + "e, e)", "Number0String|Number0String"},
        // One left out stays Empty, as in a short list.
        {"@ = Many(1, , e, " + middle + ", e)", "EmptyString|EmptyString"},
        {"@ = Many(1, 7, \"s\", " + middle + "8, \"t\")", "Number7String|Number8String"},
        // Named arguments bind by name there too, and an unknown name is
        // refused, as in a shorter list.
        {"@ = Many(1, q66:=\"t\", q65:=\"8\", p64:=9)", "EmptyEmpty|Number8String"},
        {"On Error Resume Next: x = Many(1, zz:=2): @ = Err.Number & Err.Description",
         "448Named argument 'zz' not found"},
    };
    for (const auto& c : cases) {
        const Ran ran = FlatAndWalked(c.body, "", other);
        EXPECT_EQ(ran.output, std::string(c.result) + " " + c.result + "\n") << c.body;
    }
}

// A variable passed by reference to a parameter of a value type stays
// linked while it holds a value of that type (or Empty): the procedure's
// stores reach it. Holding another (a text in a Variant given to a Long, a
// Double with a fraction, a number given to a String) it passes a converted
// copy, the procedure works on the copy and the caller's variable keeps its
// value; one that cannot convert is refused with the store's error before
// the body runs. On both forms.
TEST(VbaRuntime, AByRefTypedParameterLinksOnlyAValueOfItsType)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim n As Long: n = 12: @ = Up(n) & \"|\" & n", "Number13|13"},
        {"v = 12: @ = Up(v) & \"|\" & TypeName(v) & v", "Number13|Number13"},
        {"v = \"12\": @ = Up(v) & \"|\" & TypeName(v) & v", "Number13|String12"},
        {"Dim d As Double: d = 2.5: @ = Up(d) & \"|\" & d", "Number3|2.5"},
        {"Dim n As Long: n = 5: @ = Bang(n) & \"|\" & TypeName(n) & n", "String5!|Number5"},
        {"Dim t As String: t = \"5\": @ = Bang(t) & \"|\" & t", "String5!|5!"},
        {"Dim n As Long: @ = Up(n) & \"|\" & n", "Number1|1"},
        {"On Error Resume Next\nv = \"abc\": x = Up(v): @ = Err.Number & Err.Description & \"|\" & IsEmpty(x) & v",
         "95Type mismatch|Trueabc"},
    };
    const std::string other = "Function Up(ByRef s As Long)\ns = s + 1\nUp = TypeName(s) & s\nEnd Function\n"
                              "Function Bang(t As String)\nt = t & \"!\"\nBang = TypeName(t) & t\nEnd Function\n";
    for (const auto& c : cases) {
        const Ran ran = FlatAndWalked(c.body, "", other);
        EXPECT_EQ(ran.output, std::string(c.result) + " " + c.result + "\n") << c.body;
    }
}

// Constants each naming the next, declared last first (C0 = C1 + 1, C1 =
// C2 + 1, ...), nest one evaluation per link of the chain: a chain longer
// than calls may nest stops with "Out of stack space" rather than
// exhausting the stack, said once for the chain, and the declarations
// after it still run.
TEST(VbaRuntime, ALongChainOfConstantsStopsBeforeTheStack)
{
    constexpr int length = 12000;
    std::string declarations;
    for (int i = 0; i + 1 < length; ++i)
        declarations += "Const C" + std::to_string(i) + " = C" + std::to_string(i + 1) + " + 1\n";
    declarations += "Const C" + std::to_string(length - 1) + " = 1\nDim after(2)\n";
    const Ran ran = FlatAndWalked("@ = C" + std::to_string(length - 1) + " & UBound(after)", declarations);
    EXPECT_EQ(ran.output, "12 12\n");
    EXPECT_EQ(ran.console, "VBA> Out of stack space") << ran.console.substr(0, 200);
}

// Set keeps to the declared type of a variable and of an array's elements
// alike: a value type takes no object (nor Nothing); Object, Variant and
// undeclared take any. ReDim with a type on a name no Dim declares gives
// it that type as Dim does; on a parameter it leaves the parameter's own
// type (what it holds before the ReDim stores as it did). Classes of the
// project and the object model's types: VbaClassInstance.
TEST(VbaRuntime, SetKeepsToTheDeclaredTypeOfVariablesAndElements)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim a(1) As Long: On Error Resume Next: Set a(0) = Out: @ = Err.Number & TypeName(a(0))", "95Number"},
        {"Dim n As Long: n = 4: On Error Resume Next: Set n = Out: @ = Err.Number & n", "954"},
        {"Dim s As String: On Error Resume Next: Set s = Nothing: @ = Err.Number & Len(s)", "950"},
        {"Dim b() As Integer: ReDim b(2): On Error Resume Next: Set b(1) = Out: @ = Err.Number", "95"},
        {"ReDim b(2) As Integer: On Error Resume Next: Set b(1) = Out: x = Err.Number: Err.Clear: b(0) = \"x\": "
         "@ = x & \"|\" & Err.Number & \"|\" & b(0) & b(1) & b(2) & \"|\" & TypeName(b)",
         "95|95|000|Array"},
        {"ReDim b(1 To 2) As Integer: b(1) = \"7\": b(2) = True: @ = TypeName(b(1)) & b(1) & b(2)", "Number7-1"},
        {"@ = Grown(5)", "String0|2"},
        {"Dim d(1) As Date, b As Boolean: On Error Resume Next: Set d(1) = Out: x = Err.Number: Err.Clear: "
         "Set b = Out: @ = x & Err.Number",
         "9595"},
        {"Dim o(1) As Object, v(1), w: Set o(0) = Out: Set v(1) = Out: Set w = Out: Set o(0) = Nothing: "
         "@ = (o(0) Is Nothing) & (v(1) Is Out) & (w Is Out)",
         "TrueTrueTrue"},
    };
    const std::string grown = "Function Grown(p)\n"
                              "    On Error Resume Next\n"
                              "    p = \"abc\"\n"
                              "    Grown = TypeName(p) & Err.Number & \"|\"\n"
                              "    ReDim p(2) As Integer\n"
                              "    Grown = Grown & UBound(p)\n"
                              "End Function\n";
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalked(c.body, grown).output, std::string(c.result) + " " + c.result + "\n") << c.body;
}

// A store into an element of an array held in an element of another
// (x(0)(1) = v) writes the inner array in place, two levels down too, with
// the indexes evaluated first (one that resizes the outer array); indexes
// out of bounds fail as they do one level up. Member arrays and objects in
// arrays: VbaClassInstance.
TEST(VbaRuntime, NestedArraysTakeStoresInPlace)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim v: v = Array(Array(1, 2), Array(3, 4)): v(0)(1) = 9: v(1)(0) = v(0)(1) + 1: "
         "@ = v(0)(0) & v(0)(1) & v(1)(0) & v(1)(1)",
         "19104"},
        {"Dim a(1): a(1) = Array(5, Array(6, 7)): a(1)(1)(0) = 8: @ = a(1)(1)(0) & a(1)(1)(1) & a(1)(0)", "875"},
        {"Dim v: v = Array(Array(1)): On Error Resume Next: v(0)(3) = 1: @ = Err.Description",
         "Index out of bounds: ( 3, 0)"},
        {"Dim v: v = Array(Array(1)): On Error Resume Next: v(2)(0) = 1: @ = Err.Number", "51"},
        // A number in the outer array is no array to index, read or stored.
        {"Dim v: v = Array(1, 2): On Error Resume Next: x = v(1)(0): r = Err.Number & Err.Description: Err.Clear: "
         "v(0)(0) = 1: @ = r & \"|\" & Err.Number & Err.Description & v(0)",
         "95Array expected|95Array expected1"},
        {"Dim v: v = Array(Empty, \"s\"): On Error Resume Next: v(1)(0) = 1: x = Err.Description: Err.Clear: "
         "v(0)(0)(1) = 2: @ = x & \"|\" & Err.Description & v(1)",
         "Array expected|Array expecteds"},
        {"Dim v: v = Array(Array(1, 2)): v(0)(Grow(v)) = 3: @ = UBound(v) & v(0)(1)", "23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalked(c.body, "", "Function Grow(v)\nReDim Preserve v(2)\nGrow = 1\nEnd Function\n")
                      .output,
                  std::string(c.result) + " " + c.result + "\n")
            << c.body;
}

// A zero made negative (0 * -1, 0 / -5, Val("-0")) shows as "0" wherever
// a number becomes text: the value's own text (what Out shows), "&", CStr,
// Str and Format.
TEST(VbaRuntime, ZeroShowsWithoutItsSign)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"@ = 0 * -1", "0"},
        {"@ = 0 / -5", "0"},
        {"@ = Val(\"-0\")", "0"},
        {"x = 0: y = -2.5: @ = x * y", "0"},
        {"x = 0: @ = (x * -1) & \"|\" & CStr(0 / -5) & \"|\" & Str(0 * -1)", "0|0| 0"},
        {"@ = Format(0 * -1, \"0.00\") & \"|\" & Format(0 / -5) & \"|\" & Format(Val(\"-0\"), \"General Number\")",
         "0.00|0|0"},
        // Only a zero loses its sign: a tiny negative keeps it wherever VBA
        // writes the number out.
        {"@ = -1E-20 & \"|\" & CStr(-1E-20) & \"|\" & Str(-1E-20) & \"|\" & Format(-1E-20) & \"|\" & (0 - 1E-300)",
         "-1E-20|-1E-20|-1E-20|-1E-20|-1E-300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalked(c.body).output, std::string(c.result) + " " + c.result + "\n") << c.body;
}

// The row's code as the body of F, which the flat form runs, and of FT,
// whose label keeps it on the statement walk ("@" names the function),
// each called by Main under On Error Resume Next and logged with the error
// number it left ("result/number"). K logs what it is given into n; Rev
// reverses a text by a join of its own call, and RevT on the walk. Module2,
// linked after it, holds `other`.
std::string FlatAndWalkedTrapped(const std::string& body, const std::string& other = "")
{
    const std::string flat = Naming(body, "F");
    const std::string walked = Naming(body, "FT");
    VbaTest::ModuleList modules{
        {"Module1", "Dim n\nSub Main()\nOn Error Resume Next\nx = F()\nOut.Log x & \"/\" & Err.Number\n"
                              "Err.Clear\nx = FT()\nOut.Log x & \"/\" & Err.Number\nEnd Sub\n"
                              "Function K(v)\nn = n & v\nK = v\nEnd Function\n"
                              "Function Rev(s As String) As String\nIf Len(s) <= 1 Then\nRev = s\nElse\n"
                              "Rev = Rev(Mid(s, 2)) & Left(s, 1)\nEnd If\nEnd Function\n"
                              "Function RevT(s As String) As String\nT:\nIf Len(s) <= 1 Then\nRevT = s\nElse\n"
                              "RevT = RevT(Mid(s, 2)) & Left(s, 1)\nEnd If\nEnd Function\n"
                              "Function F()\n" + flat + "\nEnd Function\n"
                              "Function FT()\nT:\n" + walked + "\nEnd Function\n"}};
    if (!other.empty())
        modules.push_back({"Module2", other});
    CEngineFixture fixture(modules);
    fixture.Run("Main");
    return fixture.Output();
}

// A row's expected line, twice: "result/0" unless it names its error.
std::string Twice(const std::string& result)
{
    const std::string line = result.find('/') == std::string::npos ? result + "/0" : result;
    return line + "\n" + line + "\n";
}

// A Select Case chooses the same arm on the flat form and on the statement
// walk: the selector evaluated once, each arm's tests in order until one
// holds (the upper end of `a To b` only past the lower), values, lists,
// ranges and Is of mixed kinds compared by the comparison's rule, an Exit
// For from inside an arm, nested and empty arms, no arm taken, and an error
// in a test leaving the function with its number, numbers compared with
// the comparison's tolerance. The rows' results are the walk's.
TEST(VbaRuntime, SelectCaseChoosesAlikeOnTheFlatFormAndTheWalk)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"x = 4\nSelect Case x\nCase 1, 2\nr = \"a\"\nCase 3 To 5\nr = \"b\"\nCase Else\nr = \"c\"\nEnd Select\n@ = r", "b"},
        {"Select Case 7\nCase Is < 5\nr = 1\nCase Is >= 7\nr = 2\nEnd Select\n@ = r", "2"},
        {"Select Case 7.5\nCase Is <= 7\nr = 1\nCase 8 To 9\nr = 2\nCase Else\nr = 3\nEnd Select\n@ = r", "3"},
        {"n = \"\"\nSelect Case K(4)\nCase K(1), K(2) To K(3), K(5) To K(9), K(4), K(7)\nr = \"x\"\n"
         "Case K(8)\nr = \"y\"\nEnd Select\n@ = r & n",
         "x412354"},
        {"n = \"\"\nSelect Case K(6)\nCase K(1)\nr = \"x\"\nCase K(6)\nr = \"y\"\nCase K(7)\nr = \"z\"\nEnd Select\n@ = r & n",
         "y616"},
        {"Select Case \"10\"\nCase 9 To 11\nr = \"n\"\nCase \"10\"\nr = \"t\"\nCase Else\nr = \"e\"\nEnd Select\n@ = r", "t"},
        {"Select Case 2\nCase \"2\"\nr = \"t\"\nCase Else\nr = \"e\"\nEnd Select\n@ = r", "e"},
        {"Select Case \"b\"\nCase \"B\"\nr = \"upper\"\nCase \"a\" To \"c\"\nr = \"range\"\nEnd Select\n@ = r", "upper"},
        {"Select Case \"bb\"\nCase \"a\" To \"b\"\nr = \"ab\"\nCase \"b\" To \"c\"\nr = \"bc\"\nEnd Select\n@ = r", "bc"},
        {"Select Case e\nCase \"\"\nr = \"blank\"\nCase 0\nr = \"zero\"\nEnd Select\n@ = r", "blank"},
        {"For i = 1 To 9\nSelect Case i\nCase 3\nExit For\nCase Else\nr = r & i\nEnd Select\nNext\n@ = r & i", "123"},
        {"r = \"-\"\nSelect Case 2\nCase 1\nCase 2\nCase 3\nr = \"three\"\nEnd Select\n"
         "Select Case \"q\"\nCase \"a\"\nr = r & \"a\"\nEnd Select\n@ = r",
         "-"},
        {"For i = 1 To 4\nSelect Case i Mod 2\nCase 0\nSelect Case i\nCase 2\nr = r & \"two\"\nCase Else\n"
         "r = r & \"even\"\nEnd Select\nCase Else\nr = r & \".\"\nEnd Select\nNext\n@ = r",
         ".two.even"},
        {"Select Case 3\nCase 1 / 0\nr = 1\nEnd Select\n@ = r", "/95"},
        {"Select Case CVErr(5)\nCase 1\nr = 1\nCase Else\nr = 2\nEnd Select\n@ = r", "2"},
        // Numbers a rounding apart are equal, for a value, a range's ends
        // and Is alike.
        {"x = 0.1 + 0.2\nSelect Case x\nCase 0.3\nr = \"=\"\nEnd Select\nSelect Case x\nCase 0 To 0.3\n"
         "r = r & \"to\"\nEnd Select\nSelect Case x\nCase Is > 0.3\nr = r & \">\"\nCase Is <= 0.3\nr = r & \"<=\"\n"
         "End Select\n@ = r",
         "=to<="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalkedTrapped(c.body), Twice(c.result)) << c.body;
}

// Array elements read and stored on the flat form as on the walk: indexes
// rounded as index lists round them, two of them, the declared type's
// conversion, bounds refused as read (51) or written (95), a text index
// taken as its number or refused when it is none, a variable holding no
// array (the rows name their index j: k would store into the function K),
// an element holding an array, an array resized by the value before its
// store, and a Sub given the array ByRef storing into the caller's
// elements (BumpF runs on the flat form, BumpFT on the walk), or handing
// to the walk the elements it does not take itself: out of bounds, a text
// index, an element holding an array, a variable holding none; the same
// inside a recursion whose deepest call hands its element to the walk, an
// array held in a Variant, an array resized or erased by a procedure the
// Sub calls between its stores, and a failing call resumed by the caller.
TEST(VbaRuntime, ArrayElementsGoAlikeOnTheFlatFormAndTheWalk)
{
    const std::string other = "Sub BumpF(a() As Double, ByVal k As Long)\na(k) = a(k) + k\nEnd Sub\n"
                              "Sub BumpFT(a() As Double, ByVal k As Long)\nT:\na(k) = a(k) + k\nEnd Sub\n"
                              "Function Grow(v)\nReDim Preserve v(2)\nGrow = 1\nEnd Function\n"
                              "Sub PutF(a, ByVal k)\na(k) = k * 2\nEnd Sub\n"
                              "Sub PutFT(a, ByVal k)\nT:\na(k) = k * 2\nEnd Sub\n"
                              "Function SumF(a, k, z)\nIf k = 0 Then\nSumF = a(z)\nElse\nSumF = a(k) + SumF(a, k - 1, z)\n"
                              "End If\nEnd Function\n"
                              "Function SumFT(a, k, z)\nT:\nIf k = 0 Then\nSumFT = a(z)\nElse\nSumFT = a(k) + SumFT(a, k - 1, z)\n"
                              "End If\nEnd Function\n"
                              "Sub GF(a)\na(1) = 5\nGrow a\na(2) = a(1) + 1\nEnd Sub\n"
                              "Sub GFT(a)\nT:\na(1) = 5\nGrow a\na(2) = a(1) + 1\nEnd Sub\n"
                              "Sub EF(a)\nEraseIt a\na(1) = 1\nEnd Sub\n"
                              "Sub EFT(a)\nT:\nEraseIt a\na(1) = 1\nEnd Sub\n"
                              "Sub EraseIt(v)\nErase v\nEnd Sub\n";
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"Dim a(1 To 3) As Double\nFor i = 1 To 3\na(i) = a(i) + i * 2\nNext\n@ = a(1) & a(2) & a(3)", "246"},
        {"Dim a(3)\na(1.5) = 7\na(2.5) = 8\n@ = a(2) & \",\" & a(2.5) & a(1)", "8,8"},
        {"Dim m(1 To 2, 1 To 3)\nFor i = 1 To 2\nFor j = 1 To 3\nm(i, j) = i * 10 + j\nNext\nNext\n"
         "@ = m(2, 3) + m(1, 2) + m(i - 1, j - 2)",
         "57"},
        {"Dim b(2) As Integer\nb(1) = 2.5\nb(2) = 3.5\n@ = b(1) & b(2)", "24"},
        {"Dim s(1) As String\ns(1) = 4.5\n@ = s(1) & s(0) & \"|\"", "4.5|"},
        {"Dim a(2)\nj = 3\na(j) = 1\n@ = 5", "/95"},
        {"Dim a(2)\nj = -1\n@ = a(j)", "/51"},
        {"Dim a(2)\nj = 3.6\n@ = a(j - 0.1)", "/51"},
        {"x = 5\n@ = x(1)", "/95"},
        {"Dim a(3)\nj = \"2\"\na(j) = 4\n@ = a(2) & a(j)", "44"},
        {"Dim a(3)\nj = \"x\"\na(j) = 4\n@ = 1", "/95"},
        {"Dim a(1)\na(1) = Array(1, 2)\na(1) = 5\n@ = a(1)", "5"},
        {"Dim v()\nReDim v(1)\nv(1) = Grow(v)\n@ = UBound(v) & v(1)", "21"},
        {"Dim a(1 To 3) As Double\nFor i = 1 To 6\nBump@ a, 1 + i Mod 3\nNext\n@ = a(1) & \",\" & a(2) & \",\" & a(3)",
         "2,4,6"},
        {"Dim a(1 To 3) As Double\nBump@ a, 2\nBump@ a, 4\n@ = a(2)", "/51"},
        {"Dim a(2)\nPut@ a, 3\n@ = 1", "/95"},
        {"Dim a(2)\na(1) = Array(1)\nPut@ a, 1\nPut@ a, \"2\"\n@ = a(1) & a(2)", "24"},
        {"x = 5\nPut@ x, 1\n@ = x", "/95"},
        {"Dim a(1 To 3)\nFor i = 1 To 3: a(i) = i: Next\n@ = Sum@(a, 3, \"1\")", "7"},
        {"Dim a(1 To 3)\nFor i = 1 To 3: a(i) = i: Next\n@ = Sum@(a, 3, \"x\")", "/95"},
        {"Dim a(1 To 3)\nFor i = 1 To 3: a(i) = i: Next\n@ = Sum@(a, 3, 7)", "/51"},
        {"x = Array(1, 2, 3)\nPut@ x, \"1\"\n@ = x(1) & x(2)", "23"},
        {"Dim w()\nReDim w(1)\nG@ w\n@ = UBound(w) & w(2)", "26"},
        {"Dim w()\nReDim w(1)\nE@ w\n@ = 1", "/95"},
        {"On Error GoTo h\nDim a(2)\nj = 5\nPut@ a, j\n@ = a(1) & r\nExit Function\nh:\nr = r & Err.Number\nj = 1\nResume",
         "295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalkedTrapped(c.body, other), Twice(c.result)) << c.body;
}

// a & b in a body the flat form runs, as the walk joins it: Null, numbers,
// dates and Booleans as their texts, an error value refused with its
// number, the operands left to right, and a recursive text function whose
// result is a join of its own call.
TEST(VbaRuntime, JoinsGiveTheSameTextOnTheFlatFormAndTheWalk)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"@ = \"a\" & 1.5 & Null & True & (2 > 3)", "a1.5TrueFalse"},
        {"n = \"\": x = K(\"a\") & K(2) & K(\"c\"): @ = x & n", "a2ca2c"},
        {"d = DateSerial(2003, 1, 2): @ = (\"<\" & d & \">\") = (\"<\" & CStr(d) & \">\")", "True"},
        {"@ = \"a\" & CVErr(5)", "/95"},
        {"s = \"ab\": t = s & \"c\": u = t & s: @ = s & \"|\" & t & \"|\" & u & \"|\" & Rev(t & s)", "ab|abc|abcab|bacba"},
        {"@ = Rev(\"abcdef\") & Rev(\"\") & \"|\" & RevT(\"abcdef\")", "fedcba|fedcba"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalkedTrapped(c.body), Twice(c.result)) << c.body;
}

// A pure built-in's value given to a procedure binds on the flat form as
// the walk binds it: a ByRef parameter takes a copy, which the callee's
// stores keep from the caller's variable; one of a value type converts it
// or refuses it; a ByVal one takes it as given.
TEST(VbaRuntime, ABuiltinsValueGivenToAProcedureBindsAlikeOnBothForms)
{
    const std::string other = "Function Cut(t As String)\nt = t & \"!\"\nCut = t\nEnd Function\n"
                              "Function Dbl(n As Long)\nDbl = TypeName(n) & n * 2\nEnd Function\n"
                              "Function Up(ByVal t)\nt = UCase(t) & TypeName(t)\nUp = t\nEnd Function\n"
                              "Function Grab(v)\nv = 0\nGrab = 1\nEnd Function\n";
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"s = \"abc\": r = Cut(Mid(s, 2)): @ = r & s", "bc!abc"},
        {"s = \"12345\": @ = Dbl(Len(s)) & \",\" & Dbl(Mid(s, 2, 2))", "Number10,Number46"},
        {"@ = Dbl(Mid(\"a1\", 1, 1))", "/95"},
        {"s = \"ab\": @ = Up(Left(s, 1)) & Up(Right(s, 1)) & s", "AStringBStringab"},
        {"s = \"ab\": @ = Grab(Len(s)) & Len(s) & Rev(Mid(s & \"cd\", 2))", "12dcb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalkedTrapped(c.body, other), Twice(c.result)) << c.body;
}

// An Empty given to a parameter of a value type (a variable never set, a
// function giving nothing) is stored as a variable and an array element of
// that type store it, by value and by reference, through the module's name
// too; one left out stays Empty, as a declared variable starts, and a
// variable passed by reference stays linked as it is.
TEST(VbaRuntime, AnEmptyGivenToATypedParameterIsStoredAsItsType)
{
    const struct {
        const char* type;
        const char* stored;
    } cases[] = {
        {"Long", "Number0"},     {"Integer", "Number0"}, {"Byte", "Number0"},         {"Double", "Number0"},
        {"Currency", "Number0"}, {"Date", "Number0"},    {"Boolean", "BooleanFalse"}, {"String", "String"},
    };
    for (const auto& c : cases) {
        const std::string type = c.type;
        const std::string other = "Function P(ByVal n As " + type + ")\nP = TypeName(n) & n\nEnd Function\n" +
                                  "Function R(n As " + type + ")\nR = TypeName(n) & n\nEnd Function\n" +
                                  "Function O(Optional ByVal n As " + type + ")\nO = TypeName(n) & n\nEnd Function\n" +
                                  "Function Nul()\nEnd Function\n";
        const std::string body = "Dim x As " + type + ", a(1) As " + type +
                                 "\nx = e\na(1) = e\n@ = TypeName(x) & x & \"|\" & TypeName(a(1)) & a(1) & \"|\" & "
                                 "P(e) & \"|\" & R(Nul()) & \"|\" & Module2.P(e) & \"|\" & O() & R(e) & TypeName(e)";
        const std::string stored = c.stored;
        EXPECT_EQ(FlatAndWalkedTrapped(body, other),
                  Twice(stored + "|" + stored + "|" + stored + "|" + stored + "|" + stored + "|EmptyEmptyEmpty"))
            << type;
    }
}

// A ParamArray parameter after a typed one is an ordinary parameter: it
// takes the one argument at its place and the arguments after it are
// dropped, so UBound of it asks for an array the call may not give.
TEST(VbaRuntime, AParamArrayAfterATypedParameterTakesOneArgument)
{
    const std::string other = "Function PA(ByVal n As Long, ParamArray r())\nPA = TypeName(n) & n & TypeName(r)\n"
                              "End Function\nFunction Ub(n As Long, ParamArray r())\nUb = UBound(r)\nEnd Function\n";
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"@ = PA(\"3\", 9, 10) & PA(2.4, Array(1, 2))", "Number3NumberNumber2Array"},
        {"@ = Ub(1, Array(4, 5, 6), 7)", "2"},
        {"@ = Ub(1, 2, 3)", "/95"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlatAndWalkedTrapped(c.body, other), Twice(c.result)) << c.body;
}

// A parameter of a value type given a caller's variable by reference is a
// link to it, and what that variable holds may change while the procedure
// runs: passed on to another typed parameter, it is looked at again there,
// so an object it has come to hold gives its value, on both forms.
TEST(VbaRuntime, ATypedParameterPassedOnIsCheckedForWhatItsLinkHoldsNow)
{
    std::string code = "Public v, vT\nSub Main()\nv = 1: vT = 1\nOut.Log A(v), AT(vT)\nEnd Sub\n"
                       "Function B(m As Long)\nB = TypeName(m) & m\nEnd Function\n";
    for (const std::string name : {"A", "AT"})
        code += "Function " + name + "(n As Long)\n" + (name == "AT" ? "T:\n" : "") +
                "Set v" + name.substr(1) + " = New Collection\n" + name + " = B(n)\nEnd Function\n";
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", code}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "Number0 Number0\n");
}

TEST(VbaRuntime, ArrayBoundsFailDifferentlyForReadingAndWriting)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Read()\nDim a(4)\nx = a(5)\nEnd Sub\nSub Write()\nDim a(4)\na(5) = 1\nEnd Sub\n"
                    "Sub Typed()\nDim a(2) As Integer\na(1) = 2.5\nOut.Log a(0), a(1)\nEnd Sub\n"}});
    fixture.Run("Read");
    fixture.Run("Write");
    fixture.Run("Typed");
    EXPECT_EQ(fixture.Output(), "0 2\n! 51 Index out of range:( 5, 0)\n! 95 Index out of bounds: A( 5, 0)\n");
}

TEST(VbaRuntime, StoresWithoutSetReachTheDefaultProperty)
{
    CollectionFixture test("Sub Main()\nDim x\nSet x = Items\nx = 5\nOut.Log Items.Value, x + 1\n"
                           "Set o = Items\nOut.Log o Is Nothing, o Is Items\nSet o = Nothing\n"
                           "Out.Log o Is Nothing, TypeOfEmpty(o)\nEnd Sub\n"
                           "Function TypeOfEmpty(v)\nTypeOfEmpty = v = \"\"\nEnd Function\n");
    test.fixture.Run("Main");
    EXPECT_EQ(test.fixture.Output(), "5 6\nFalse True\nTrue True\n");
    EXPECT_EQ(test.collection->calls, std::vector<std::string>{"Set Value"});
}

TEST(VbaRuntime, ForEachAsksTheHostForItemsAndRefusesArrays)
{
    CollectionFixture test("Sub Main()\nFor Each v In Items\nOut.Log v\nNext\nEnd Sub\n"
                           "Sub OverArray()\nDim a(2)\nOn Error Resume Next\nFor Each v In a\nNext\nOut.Log \"on\"\nEnd Sub\n"
                           "Sub OverArrayFlat()\nDim a(2)\nFor Each v In a\nOut.Log v\nNext\nOut.Log \"on\"\nEnd Sub\n");
    test.fixture.Run("Main");
    EXPECT_EQ(test.fixture.Output(), "10\n20\n30\n");
    EXPECT_EQ(test.collection->calls, (std::vector<std::string>{"Item 1", "Item 2", "Item 3"}));
    // The handler leaves the body on the statement walk; without one it runs
    // on the flat form, which must refuse the array the same way, loudly.
    test.fixture.Run("OverArray");
    test.fixture.Run("OverArrayFlat");
    EXPECT_EQ(test.fixture.Output(), "10\n20\n30\n");
    EXPECT_EQ(test.fixture.application->messages,
              (std::vector<std::u16string>{u"For Each: Object is missed", u"For Each: Object is missed"}));
}

// For Each passes on the flat form as on the walk (F and FT, called under
// On Error Resume Next and logged with the error number they left): the
// control variable keeping the last item, an Exit For of the loop, of a For
// inside it and of a For around it, one thrown from a Do inside it, an
// error in its body, and sums over the items; the host is asked for the
// same items both times.
TEST(VbaRuntime, ForEachPassesAlikeOnTheFlatFormAndTheWalk)
{
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"For Each v In Items\nr = r & v & \",\"\nNext\n@ = r & v", "10,20,30,30/0"},
        {"For Each v In Items\nIf v = 20 Then Exit For\nr = r & v\nNext\n@ = r & \"|\" & v", "10|20/0"},
        {"For Each v In Items\nFor i = 1 To 3\nIf i = 2 Then Exit For\nr = r & v & i\nNext\nNext\n@ = r",
         "101201301/0"},
        {"For i = 1 To 2\nFor Each v In Items\nIf v = 20 Then Exit For\nr = r & i & v\nNext\nNext\n@ = r & i",
         "1102103/0"},
        {"For Each v In Items\nDo\nIf v = 20 Then Exit For\nExit Do\nLoop\nr = r & v\nNext\n@ = r & v", "1020/0"},
        {"For Each v In Items\nr = r & v\nx = 1 / 0\nNext\n@ = r", "/95"},
        {"n = 0.5\nFor Each v In Items\nn = n + v\nNext\n@ = n", "60.5/0"},
    };
    for (const auto& c : cases) {
        CollectionFixture test("Function F()\n" + Naming(c.body, "F") + "\nEnd Function\nFunction FT()\nT:\n" +
                               Naming(c.body, "FT") +
                               "\nEnd Function\nSub Main()\nOn Error Resume Next\nx = F()\n"
                               "Out.Log x & \"/\" & Err.Number\nErr.Clear\nx = FT()\nOut.Log x & \"/\" & Err.Number\n"
                               "End Sub\n");
        test.fixture.Run("Main");
        EXPECT_EQ(test.fixture.Output(), std::string(c.result) + "\n" + c.result + "\n") << c.body;
        const std::vector<std::string>& calls = test.collection->calls;
        const std::size_t half = calls.size() / 2;
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + half),
                  std::vector<std::string>(calls.begin() + half, calls.end()))
            << c.body;
    }
}

TEST(VbaRuntime, UnknownNamesAndFailingStatementsAsReported)
{
    const struct {
        const char* source;
        const char* report;
        const char* statement;
    } cases[] = {
        {"Sub Main()\nb = 0\nx = a Mod b\nEnd Sub\n", "! 95 Division by zero\n", "X = A  Mod  B"},
        {"Sub Main()\nDebug.Print x\nEnd Sub\n", "! 95 Procedure 'DEBUG' not found.\n", "DEBUG.PRINT(X)"},
        {"Option Explicit\nSub Main()\nDebug.Print 1\nEnd Sub\n", "! 95 Variable 'DEBUG' not found.\n", nullptr},
        {"Sub Main()\nErase a\nEnd Sub\n", "! 95 Variable 'ERASE' not found.\n", nullptr},
        {"Sub Main()\nFor Each v In Out.Nope\nNext\nEnd Sub\n", "! 95 Member 'NOPE' not found.\n",
         "For Each V In OUT.NOPE"},
        {"Sub Main()\nx = Out.Nope.Deeper\nEnd Sub\n", "! 95 Member 'NOPE' not found.\n", nullptr},
        {"Sub Main()\nx = 1\nx.Value = 2\nEnd Sub\n", "! 95 Object expected\n", nullptr},
    };
    for (const auto& c : cases) {
        CEngineFixture fixture(VbaTest::ModuleList{{"Module1", c.source}});
        fixture.Run("Main");
        EXPECT_EQ(fixture.Output(), c.report) << c.source;
        if (c.statement && fixture.application->reports.size() == 1) {
            ASSERT_FALSE(fixture.application->reports[0].statement.empty());
            EXPECT_EQ(Utils::ToUtf8(fixture.application->reports[0].statement[0]), c.statement) << c.source;
        }
    }
}

TEST(VbaRuntime, SignedArgumentsEnumObjectsAndModuleNames)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Enum Colors\nRed = 2\nGreen = Red * 3\nEnd Enum\n"
                    "Sub Main()\nDim x\nx = 4\nOut.Log -2\nOut.Log +3, -x\nOut.Log x -2\n"
                    "Out.Log Colors.Green, Colors.Red + 1, Green\n"
                    "Out.Log Module2.Twice(5)\nModule2.Say -1\nEnd Sub\n"},
        {"Module2", "Function Twice(n)\nTwice = n * 2\nEnd Function\nPrivate Sub Say(v)\nOut.Log \"say\", v\nEnd Sub\n"}});
    EXPECT_TRUE(fixture.errors.empty());
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "-2\n3 -4\n2\n6 3 6\n10\nsay -1\n");
}

TEST(VbaRuntime, TextsBuiltPieceByPieceBehaveAsCopies)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nDim s As String, t, n, l As Long\ns = \"a\": t = s\n"
                    "For n = 1 To 3: s = s & n: Next\ns = s & s\nGrow t\nl = 5: l = l & \"1\"\n"
                    "Out.Log s, t, l + 1\nEnd Sub\n"
                    "Sub Grow(v)\nv = v & \"z\": v = v & True\nEnd Sub\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "a123a123 azTrue 52\n");
}

TEST(VbaRuntime, BuiltinRegistryIdentifiesNamesExactly)
{
    VBE::CBuiltinFunctions& table = VBE::CBuiltinFunctions::Instance();
    EXPECT_EQ(table.FindFunctionID(u"left"), VBE::CBuiltinFunctions::InvalidId);
    const std::uint16_t asc = table.FindFunctionID(u"ASC");
    const std::uint16_t ascb = table.FindFunctionID(u"ASCB");
    const std::uint16_t ascw = table.FindFunctionID(u"ASCW");
    ASSERT_NE(table.FindFunctionID(u"LEFT"), VBE::CBuiltinFunctions::InvalidId);
    EXPECT_NE(asc, ascb);
    EXPECT_NE(ascb, ascw);
    EXPECT_EQ(table.FindFunctionID(u"ABS"), 0);
    EXPECT_EQ(table.FindFunctionID(u"YEAR"), 93);
    EXPECT_EQ(table.Count(), 103u);
    EXPECT_THROW(table.CallById(103, VBE::CArguments(), *std::make_unique<_st_variant>()), CAssertException);

    // An implemented function serves its aliases too.
    static int calls = 0;
    const VBE::CBuiltinFunctions::Handler standardAsc = table.HandlerOf(asc);
    table.Implement(u"ASC", [](const VBE::CArguments&, _st_variant& result) {
        ++calls;
        result = 65.0;
    });
    _st_variant result;
    table.CallById(ascb, VBE::CArguments(), result);
    table.CallById(ascw, VBE::CArguments(), result);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(table.HandlerOf(asc), table.HandlerOf(ascw));

    // Calls bind to the built-in before a project procedure of that name.
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nOut.Log Asc(\"A\")\nx = Left(\"abc\", 1)\nOut.Log IsEmpty(x)\nEnd Sub\n"
                    "Function Left(t, n)\nOut.Log \"project left\"\nLeft = n\nEnd Function\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "65\nFalse\n") << fixture.Console();
    table.Implement(u"ASC", standardAsc);
}

TEST(VbaRuntime, LocalsByNameAndIndexInTheRunningCall)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main(Cancel)\nOut.Log Cancel\nEnd Sub\n"}});
    EXPECT_EQ(fixture.Engine().GetLocal(u"CANCEL"), nullptr);
    struct CCancelContext : VBE::CCallContext {
        using CCallContext::CCallContext;
        void OnEnter() override
        {
            VBE::CEngine& engine = VBE::CEngine::Instance();
            if (_st_variant* cancel = engine.GetLocal(u"CANCEL"))
                *cancel = false;
            const std::uint32_t index = scope->Find(u"CANCEL");
            seen = engine.GetLocal(index) == engine.GetLocal(u"CANCEL") && engine.GetVariable(index) != nullptr &&
                   engine.GetVariable(VBE::InvalidIndex) == nullptr && engine.GetLocal(VBE::InvalidIndex) == nullptr;
        }
        bool seen = false;
    } context(fixture.book.Get());
    fixture.Engine().RunMacroInContext(u"Main", context);
    EXPECT_TRUE(context.seen);
    EXPECT_EQ(fixture.Output(), "False\n");
}

TEST(VbaRuntime, ResetProjectReleasesModuleStateUntilRelinked)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Dim kept\nSub Main()\nStatic n\nn = n + 1\nkept = kept & \"x\"\nOut.Log n, kept\nEnd Sub\n"}});
    fixture.Run("Main");
    fixture.Run("Main");
    VBE::ResetProject(fixture.book->GetProject());
    VBE::LinkModule(*fixture.Module(u"Module1"), fixture.book.Get());
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "1 x\n2 xx\n1 x\n");
}

TEST(VbaRuntime, WorkbookLayerDrivesTheEngineThroughItsInterface)
{
    CEngineFixture fixture(VbaTest::ModuleList{});
    VBE::InstallWorkbookEngine();
    WbLib::IVbaEngine* vba = WbLib::VbaEngine();
    ASSERT_NE(vba, nullptr);
    auto* module = new VbaTest::CTestModule;
    module->SetName(u"Module2");
    fixture.book->GetProject().Modules().Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(module));
    ASSERT_TRUE(vba->HasExecutablePart(*module));
    vba->CompileModule(u"Function Twice(x)\nTwice = x * 2\nEnd Function\nSub Hello()\nOut.Log \"hello\"\nEnd Sub\n"
                       u"Function Broken()\nError 5\nEnd Function\n",
                       *module, *fixture.book);
    vba->InitializeModule(*module, *fixture.book);
    EXPECT_TRUE(vba->HasProcedure(u"twice", *fixture.book));
    EXPECT_FALSE(vba->HasProcedure(u"Nope", *fixture.book));
    _st_variant result;
    EXPECT_TRUE(vba->CallFunction(u"Twice", *fixture.book, {_st_variant(21.0)}, result));
    EXPECT_EQ(result.ToDouble(), 42);
    EXPECT_TRUE(vba->CallFunction(u"Broken", *fixture.book, {}, result));
    EXPECT_TRUE(result.IsEmpty());
    vba->RunMacro(u"Hello", *fixture.book);
    EXPECT_EQ(fixture.Output(), "hello\n! 5 \n");
    fixture.Engine().eventsEnabled = false;
    EXPECT_FALSE(vba->EventsEnabled());
    fixture.Engine().enabled = false;
    EXPECT_FALSE(vba->Enabled());
    EXPECT_FALSE(vba->CallFunction(u"Twice", *fixture.book, {_st_variant(1.0)}, result));
    WbLib::InstallVbaEngine(nullptr);
}

} // namespace VbaRuntimeTest

namespace VbaRuntimeNewTest {

// A class named with the VBA library is the host's class of that name; any
// other qualified name is no class.
TEST(VbaRuntime, NewWithAQualifiedClassName)
{
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nSet c = New VBA.Collection\nOut.Log c Is Nothing\nDim d As New vba.Collection\n"
                    "On Error Resume Next\nSet e = New Foo.Bar\nOut.Log Err.Number, Err.Description\nEnd Sub\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "False\n95 Object 'FOO.BAR' was not created.\n");
    EXPECT_EQ(fixture.host.createdClasses,
              (std::vector<std::u16string>{u"COLLECTION", u"COLLECTION", u"FOO.BAR"}));
}

} // namespace VbaRuntimeNewTest
