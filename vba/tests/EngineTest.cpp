#include "EngineFixture.h"

#include "vba/Interpreter.h"
#include "vba/WorkbookEngine.h"

#include "workbook/VbaEngine.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace VbaEngineTest {

using VbaTest::CEngineFixture;

TEST(VbaEngine, RunByNameReportsUnknownMacrosUnlessQuiet)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\nOut.Log 1\nEnd Sub\n"}});
    fixture.Run("Nope", true);
    EXPECT_EQ(fixture.Output(), "");
    fixture.Run("Nope");
    EXPECT_EQ(fixture.Output(), "! 95 Macro 'Nope' not found.\n");
    fixture.Run("Module1.Main");
    fixture.Run("[Book1.xlsm]!Main");
    fixture.Run("0!Main");
    fixture.Run("Book2.xlsm!Main");
    EXPECT_EQ(fixture.Output(), "1\n1\n1\n! 95 Macro 'Nope' not found.\n! 95 Macro 'Book2.xlsm!Main' not found.\n");
}

TEST(VbaEngine, SplitMacroNames)
{
    const struct {
        const char16_t* text;
        const char16_t* book;
        const char16_t* module;
        const char16_t* procedure;
    } cases[] = {
        {u"[Book1.xlsm]!Module1.Main", u"Book1.xlsm", u"Module1", u"Main"},
        {u"_xludf.MyFunc", u"", u"", u"MyFunc"},
        {u"Sheet1.Worksheet_Activate", u"", u"Sheet1", u"Worksheet_Activate"},
        {u"Book2.xlsm!Main", u"Book2.xlsm", u"", u"Main"},
        {u"0!Main", u"0", u"", u"Main"},
        {u"'My Book.xlsm'!Main", u"My Book.xlsm", u"", u"Main"},
        {u"'It''s here!.xlsm'!Module1.Main", u"It's here!.xlsm", u"Module1", u"Main"},
        {u"'[Book 1.xlsm]'!Main", u"Book 1.xlsm", u"", u"Main"},
        {u"'Open", u"", u"", u"'Open"},
    };
    for (const auto& c : cases) {
        const VBE::MacroName name = VBE::SplitMacroName(c.text);
        EXPECT_EQ(name.book, c.book);
        EXPECT_EQ(name.module, c.module);
        EXPECT_EQ(name.procedure, c.procedure);
    }
}

TEST(VbaEngine, UnhandledErrorIsReportedOnceAndStateRestored)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\nA\nEnd Sub\nSub A()\nOn Error Resume Next\nB\nEnd Sub\n"
                                        "Sub B()\nOn Error GoTo 0\nC\nEnd Sub\nSub C()\nError 13\nEnd Sub\n"
                                        "Sub Deep()\nB\nEnd Sub\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "");
    fixture.Run("Deep");
    EXPECT_EQ(fixture.Output(), "! 13 \n");
    ASSERT_EQ(fixture.application->reports.size(), 1u);
    EXPECT_EQ(fixture.application->reports[0].callStack,
              (std::vector<std::u16string>{u"C", u"B", u"DEEP"}));
    EXPECT_EQ(fixture.application->reports[0].statement, (std::vector<std::u16string>{u"Error 13"}));
    EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
    EXPECT_TRUE(fixture.Engine().Functions().empty());
    EXPECT_EQ(fixture.Engine().OnErrorState().mode, 1);
}

// A flat body binds a variable plus or minus a number (n - 1) straight
// into the callee's parameter, and goes from the end of an If's Then part
// past the jumps that follow to the statement after the If. A variable
// holding no plain number (a text, a date) is bound as the operator makes
// it; each If shape must land on the statement that follows it.
TEST(VbaEngine, FlatCallsBindSteppedArgumentsAndLeaveIfsWhereTheyEnd)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Function Pair(a, b)\nPair = a * 100 + b\nEnd Function\n"
                    "Function Same(d)\nSame = d\nEnd Function\n"
                    "Function Mix(n, s)\nMix = Pair(n - 1, n + 2) * 1000 + Pair(n - 0.5, s - 1)\nEnd Function\n"
                    "Function Older(b)\nOlder = Same(b - 1)\nEnd Function\n"
                    "Function ByRefStep(n)\nByRefStep = Pair(n - 1, n + 1)\nEnd Function\n"
                    "Function J(n)\nIf n > 10 Then\nIf n > 20 Then\nJ = 3\nElse\nJ = 2\nEnd If\n"
                    "ElseIf n > 5 Then\nJ = 1\nElse\nFor i = 1 To 2\nIf i = 2 Then\nJ = J + 1\nElse\nJ = J + 10\nEnd If\n"
                    "Next\nEnd If\nIf n = 7 Then\nElse\nJ = J + 1000\nEnd If\nJ = J * 10 + n Mod 2\nEnd Function\n"
                    // A loop that ends a Then part with an Else after it:
                    // its body's last If leads past the loop's end, over
                    // the jump that skips that Else, and the loop must
                    // still stop at its own end.
                    "Function K(n)\nIf n > 0 Then\nFor i = 1 To 2\nIf i = 1 Then\nK = K + 1\nElse\nK = K + 10\nEnd If\n"
                    "Next\nElse\nK = K + 100\nEnd If\nK = K + 1000\nEnd Function\n"
                    "Function AllJ()\nAllJ = J(25) & \" \" & J(15) & \" \" & J(7) & \" \" & J(2) & \" \" & K(1) & \" \" & K(0)\n"
                    "End Function\n"
                    "Sub Main()\nDim v\nv = 5\nOut.Log Mix(5, \"7\"), Older(3), ByRefStep(v), v\n"
                    "Out.Log AllJ()\nEnd Sub\nSub Mismatch()\nOut.Log Older(\"7x\")\nEnd Sub\n"}});
    ASSERT_TRUE(fixture.errors.empty());
    fixture.Run("Main");
    fixture.Run("Mismatch");
    // "7x" - 1 fails as the operator fails it; read as the number it
    // starts with it would give 6.
    EXPECT_EQ(fixture.Output(), "407456 2 406 5\n10031 10021 11 10110 1011 1100\n! 95 Invalid Type\n");
    ASSERT_EQ(fixture.application->reports.size(), 1u);
    EXPECT_EQ(fixture.application->reports[0].statement, (std::vector<std::u16string>{u"OLDER = SAME(B - 1)"}));
}

// Calls between flat bodies enter their levels without setting up the
// level's context; an error deep in them must still name every level and
// the failing statement, and reach the caller's handler with Err set,
// whether the levels between were all flat or one ran a statement of the
// tree; flat calls made after it run as before.
TEST(VbaEngine, ErrorsDeepInFlatCallsNameEveryLevel)
{
    // F is flat throughout; H runs a declaration through the tree between
    // two levels of F. 7 Mod d overflows at the innermost level when d is
    // past a Long.
    const std::string module =
        "Function F(n, d)\nIf n > 0 Then\nF = F(n - 1, d) + 1\nElse\nF = 7 Mod d\nEnd If\nEnd Function\n"
        "Function H(n, d)\nDim t As String\nt = t & \"a\"\nH = F(n, d) + 1\nEnd Function\n"
        "Function G(n, d)\nIf n > 0 Then\nG = H(n - 1, d) + 1\nElse\nG = F(0, d)\nEnd If\nEnd Function\n";
    const struct {
        const char* call;
        std::vector<std::u16string> stack;
    } cases[] = {
        {"F(2, 1E+10)", {u"F", u"F", u"F", u"MAIN"}},
        {"G(2, 1E+10)", {u"F", u"F", u"H", u"G", u"MAIN"}},
        {"F(0, 1E+10)", {u"F", u"MAIN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string call = c.call;
        CEngineFixture fixture(VbaTest::ModuleList{
            {"Module1", module + "Sub Caught()\nOn Error GoTo Failed\nOut.Log " + call +
                            "\nOut.Log F(3, 2)\nExit Sub\nFailed:\nOut.Log Err.Number, Err.Description\n"
                            "Resume Next\nEnd Sub\n"
                            "Sub Ignored()\nOn Error Resume Next\nOut.Log " + call +
                            "\nOut.Log Err.Number, G(1, 2)\nEnd Sub\n"
                            "Sub Main()\nOut.Log " + call + "\nEnd Sub\n"}});
        ASSERT_TRUE(fixture.errors.empty());
        fixture.Run("Caught");
        fixture.Run("Ignored");
        EXPECT_EQ(fixture.Output(), "6 Overflow\n4\n6 3\n");
        fixture.Run("Main");
        ASSERT_EQ(fixture.application->reports.size(), 1u);
        EXPECT_EQ(fixture.application->reports[0].callStack, c.stack);
        EXPECT_EQ(fixture.application->reports[0].statement, (std::vector<std::u16string>{u"F = 7  Mod  D"}));
        EXPECT_EQ(fixture.application->reports[0].number, 6);
        EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
        EXPECT_TRUE(fixture.Engine().Functions().empty());
        EXPECT_EQ(fixture.Engine().callDepth, 0u);
    }
}

// A body whose element reads and stores the walk takes only when they go
// wrong (out of bounds here) still keeps its calls' levels light: the
// error the walk raises in it names every level and the failing
// statement, reaches the caller's handler, and leaves no level behind.
TEST(VbaEngine, ElementErrorsInLightCallsNameEveryLevel)
{
    CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Bump(a() As Double, ByVal k As Long)\na(k) = a(k) + k\nEnd Sub\n"
                    "Function Twice(a() As Double, ByVal k As Long)\nBump a, k\nBump a, k\nTwice = a(k)\nEnd Function\n"
                    "Sub Caught()\nDim a(1 To 3) As Double\nOn Error GoTo Failed\nOut.Log Twice(a, 2)\n"
                    "Out.Log Twice(a, 4)\nOut.Log Twice(a, 3)\nExit Sub\nFailed:\nOut.Log Err.Number\nResume Next\n"
                    "End Sub\n"
                    "Sub Main()\nDim a(1 To 3) As Double\nOut.Log Twice(a, 1)\nOut.Log Twice(a, 0)\nEnd Sub\n"}});
    ASSERT_TRUE(fixture.errors.empty());
    fixture.Run("Caught");
    EXPECT_EQ(fixture.Output(), "4\n51\n6\n");
    fixture.Run("Main");
    ASSERT_EQ(fixture.application->reports.size(), 1u);
    EXPECT_EQ(fixture.application->reports[0].callStack, (std::vector<std::u16string>{u"BUMP", u"TWICE", u"MAIN"}));
    EXPECT_EQ(fixture.application->reports[0].statement, (std::vector<std::u16string>{u"A(K) = A(K) + K"}));
    EXPECT_EQ(fixture.application->reports[0].number, 51);
    EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
    EXPECT_TRUE(fixture.Engine().Functions().empty());
    EXPECT_EQ(fixture.Engine().callDepth, 0u);
}

TEST(VbaEngine, CallMacroBindsByPositionAndCatchesEverything)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Function F(a, b)\nF = a & \"-\" & b\nEnd Function\n"
                                        "Sub Bad()\nError 5\nEnd Sub\n"}});
    _st_variant first(u"x");
    _st_variant second(u"y");
    const std::u16string b = u"b";
    const std::u16string a = u"a";
    VBE::CArguments arguments;
    arguments.Add(&first, &b);
    arguments.Add(&second, &a);
    VBE::CCallContext context(fixture.book.Get());
    _st_variant result;
    fixture.Engine().CallMacro(context, u"F", arguments, result);
    EXPECT_EQ(result.GetString(), u"x-y");
    fixture.Engine().CallMacro(context, u"Bad", VBE::CArguments(), result);
    EXPECT_EQ(fixture.Output(), "! 5 \n");
    fixture.Engine().CallMacro(context, u"Missing", VBE::CArguments(), result);
    EXPECT_EQ(fixture.Output(), "! 5 \n");
}

TEST(VbaEngine, ArgumentMappingByName)
{
    _st_variant file(u"a.xlsx");
    _st_variant readOnly(true);
    const std::u16string readOnlyName = u"ReadOnly";
    const std::u16string unknown = u"Nope";
    VBE::CArguments arguments;
    arguments.Add(&file);
    arguments.Add(&readOnly, &readOnlyName);
    arguments.Add(&readOnly, &unknown);
    std::vector<_st_variant*> slots;
    arguments.MapByName({u"Filename", u"UpdateLinks", u"ReadOnly"}, slots);
    EXPECT_EQ(slots, (std::vector<_st_variant*>{&file, nullptr, &readOnly}));
    EXPECT_EQ(arguments.Value(3), nullptr);
}

TEST(VbaEngine, RunawayCodeStopsWithUserInterrupt)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\nOn Error Resume Next\nTop:\nOut.Log 1\nGoTo Top\nEnd Sub\n"}});
    fixture.Engine().SetStepBudget(50);
    fixture.Run("Main");
    // The call of Main is the first step.
    EXPECT_EQ(fixture.host.out->lines.size(), 50u);
    ASSERT_EQ(fixture.application->reports.size(), 1u);
    EXPECT_EQ(fixture.application->reports[0].number, 18);
    EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
}

TEST(VbaEngine, ArraysFromDimAndReDim)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Public a, b, c\nSub Main()\nDim x(3)\na = x\nDim y(1 To 3, 2)\nb = y\n"
                                        "Static z\nReDim z(3)\nc = z\nEnd Sub\n"},
                            {"Module2", "Option Base 1\nPublic d\nSub Main2()\nReDim w(3)\nd = w\nEnd Sub\n"}});
    fixture.Run("Main");
    fixture.Run("Main2");
    EXPECT_EQ(fixture.Output(), "");
    const auto bounds = [&](const char16_t* name) {
        for (const auto& child : fixture.Module(name[0] == u'D' ? u"Module2" : u"Module1")->Root().Children())
            if (const auto* dim = VBE::NodeAs<VBE::Nodes::CDim>(child.get()); dim && dim->name == name) {
                const auto* array = dim->Value().GetArray();
                if (!array)
                    return std::string("none");
                return std::to_string(array->firstRow) + ".." + std::to_string(array->lastRow) + "," +
                       std::to_string(array->firstColumn) + ".." + std::to_string(array->lastColumn);
            }
        return std::string("missing");
    };
    EXPECT_EQ(bounds(u"A"), "0..3,0..0");
    EXPECT_EQ(bounds(u"B"), "1..3,0..2");
    EXPECT_EQ(bounds(u"C"), "0..3,0..0");
    EXPECT_EQ(bounds(u"D"), "1..3,1..1");
}

TEST(VbaEngine, HugeArraysRaiseOutOfMemory)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\nDim a(100000, 100000)\nEnd Sub\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "! 7 Out of memory\n");
}

// An object whose members fail the C++ way: a lack of memory, another
// exception, or Quit.
class CEngineTestThrower : public VbaTest::CTestObject {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments&, _st_variant&) override
    {
        if (Utils::EqualsNoCase(name, u"Exhaust"))
            throw std::bad_alloc();
        if (Utils::EqualsNoCase(name, u"Quit"))
            throw VBE::Exceptions::CQuit{};
        throw std::runtime_error("object failed");
    }
};

// Whatever running code throws, no way in lets it out to the program: a
// declaration's evaluation, a run by name, a call by name, a cell's
// function; a jump out of its block ends the run as well. A lack of memory
// is reported as VBA's error 7.
TEST(VbaEngine, NoEntryLetsAnythingOut)
{
    const char* const failures[] = {"Thrower.Exhaust", "Thrower.Fail", "Thrower.Quit", "Exit Do"};
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        const std::string call = std::string(failure).starts_with("Thrower") ? std::string(failure) + "()" : "1";
        const std::string code = "Const Declared = " + call + "\nFunction F()\n" + failure + "\nF = 1\nEnd Function\n"
                                 "Sub Main()\n" + failure + "\nOut.Log \"ran on\"\nEnd Sub\n";
        VbaTest::ModuleList modules{{"Module1", code}};
        CEngineFixture fixture(modules, [](VbaTest::CTestHost& host) {
            host.globals.emplace_back(u"THROWER", Spreadsheet::MakeShared<CEngineTestThrower>());
        });
        fixture.Run("Main");
        VBE::CCallContext context(fixture.book.Get());
        _st_variant result;
        fixture.Engine().CallMacro(context, u"Main", VBE::CArguments(), result);
        VBE::InstallWorkbookEngine();
        EXPECT_TRUE(WbLib::VbaEngine()->CallFunction(u"F", *fixture.book, {}, result));
        WbLib::InstallVbaEngine(nullptr);
        EXPECT_TRUE(result.IsEmpty());
        EXPECT_EQ(fixture.Output().find("ran on"), std::string::npos) << fixture.Output() << fixture.Console();
        if (std::string(failure) == "Thrower.Exhaust")
            EXPECT_EQ(fixture.Output(), "! 7 Out of memory\n! 7 Out of memory\n");
        EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
    }
}

TEST(VbaEngine, NewAsksTheHostEvenWithAClassModuleNamedLikeIt)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Sub Main()\nSet c = New collection\nOut.Log c Is Nothing\nEnd Sub\n"},
                            {"Collection", "Public Items\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "False\n");
    EXPECT_EQ(fixture.host.createdClasses, (std::vector<std::u16string>{u"COLLECTION"}));
}

TEST(VbaEngine, ModulesSeeEachOthersPublicVariablesAndProcedures)
{
    CEngineFixture fixture(VbaTest::ModuleList{{"Module1", "Public Shared1\nPrivate Hidden\nSub Main()\nShared1 = 4\nHidden = 1\nShow\nEnd Sub\n"},
                            {"Module2", "Sub Show()\nOut.Log Shared1, Hidden\nEnd Sub\n"}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "4 Empty\n");
}

TEST(VbaEngine, FormControlNamedLikeASheetLeavesItsProcedureUnlinked)
{
    CEngineFixture fixture(
        VbaTest::ModuleList{{"Module1", "Sub Main()\nOut.Log 1\nEnd Sub\n"},
                            {"UserForm1", "Sub Show()\nOut.Log 2\nEnd Sub\n"}},
        [](VbaTest::CTestHost& host) {
            host.sheetNames = {u"Sheet1"};
            host.formModule = u"UserForm1";
            host.controlNames = {u"Sheet1"};
        });
    EXPECT_EQ(fixture.Console(), "VBA> Variable 'SHEET1' is already declared");
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "1\n");
}

} // namespace VbaEngineTest

namespace VbaEngineTest {

TEST(VbaEngine, EvaluatesConditionalCompilation)
{
    VBE::CEngine::Instance();
    const struct {
        const char* condition;
        bool taken;
    } cases[] = {{"VBA7", true}, {"Mac", false}, {"Not Mac And Win32", true}, {"N + 1 = 3", true},
                 {"Undefined", false}, {"1 / 0", false}, {"LEVEL > 1", true}};
    for (const auto& c : cases) {
        const std::string source = std::string("#Const N = 2\n#Const Level = 5\n#If ") + c.condition +
                                   " Then\nSub A()\nEnd Sub\n#End If\n";
        VBE::CModuleImpl module;
        EXPECT_TRUE(VbCompiler::CompileModule(Utils::DecodeUtf8(source), module, nullptr).empty()) << c.condition;
        EXPECT_EQ(module.Root().ChildCount() == 1, c.taken) << c.condition;
    }
}

} // namespace VbaEngineTest
