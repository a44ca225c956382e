/*
 * Fixes the shape of the trees that the compiler builds for expressions, statements and
 * declarations. Most tests go through Body, which wraps statements in a procedure, compiles them
 * and joins their dumps into one string to compare with a table row. In the dumps a node is
 * written in parentheses with its operator or kind first, references stand in square brackets in
 * upper case, and bodies in braces. Module-level declarations are read from the node classes
 * directly, since their fields matter more than a dump.
 */
#include "CompileFixture.h"
#include "TreeDump.h"

#include "vba/Nodes.h"

#include <gtest/gtest.h>

namespace VbaCompileTreeTest {

using VbaTest::CCompiledModule;
using VbaTest::Dump;
namespace Nodes = VBE::Nodes;

// The statements of a one-procedure module's body, dumped; or the console
// when it does not compile.
std::string Body(const std::string& statements)
{
    const CCompiledModule compiled("Sub T()\n" + statements + "\nEnd Sub\n");
    const auto* procedure = compiled.Procedure(0);
    // Errors remove the procedure from the tree, so a null here stands for a refused body.
    // Returning the console text puts the compiler's message into the failed comparison.
    if (!procedure)
        return "error: " + compiled.Console();
    std::string out;
    for (const auto& child : procedure->Children())
        out += (out.empty() ? "" : "; ") + Dump(child.get());
    return out;
}

TEST(VbaCompileTree, OperatorPrecedenceAsProgramsRelyOnIt)
{
    const struct {
        const char* expression;
        const char* tree;
    } cases[] = {
        {"2 + 3 * 4", "(+ 2 (* 3 4))"},
        {"-2 ^ 2", "(neg (^ 2 2))"},
        {"2 ^ -1", "(^ 2 (neg 1))"},
        {"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
        {"7 + 5 Mod 4", "(+ 7 (% 5 4))"},
        {"8 \\ 2 * 3", "(\\ 8 (* 2 3))"},
        {"a * b / c", "(/ (* [A] [B]) [C])"},
        {"a Mod b \\ c", "(% [A] (\\ [B] [C]))"},
        {"a & b + c", "(& [A] (+ [B] [C]))"},
        {"a - b - c", "(- (- [A] [B]) [C])"},
        {"a Or b And c", "(or [A] (and [B] [C]))"},
        {"Not a = b And c", "(and (not (= [A] [B])) [C])"},
        {"a = b = c", "(= (= [A] [B]) [C])"},
        {"a < b & c", "(< [A] (& [B] [C]))"},
        {"x Is Nothing Or y Like z", "(or (Is [X] Empty) (Like [Y] [Z]))"},
        {"-x * y", "(* (neg [X]) [Y])"},
        {"+x", "[X]"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(std::string("v = ") + c.expression), std::string("(let [V] ") + c.tree + ")") << c.expression;
}

TEST(VbaCompileTree, LiteralsAndNamedConstants)
{
    // Hex digits filling 32 bits are read as signed, so &HFFFFFFFF is -1, while &H8000 stays
    // 32768. Named constants are replaced by their values during compiling, but just for a bare
    // name in the exact case: VBYES, xlUp() and Module1.xlUp stay references to be looked up
    // later.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"&H10", "16"},
        {"&HFFFFFFFF", "-1"},
        {"&H8000", "32768"},
        {"1.5e-3#", "0.0015"},
        {"\"a\"\"b\"", "\"a\"b\""},
        {"\"\"", "\"\""},
        {"True", "True"},
        {"vbYes", "6"},
        {"vbIngore", "5"},
        {"vbModal", "True"},
        {"xlUp", "-4162"},
        {"Output", "4"},
        {"VBYES", "[VBYES]"},
        {"vbIgnore", "[VBIGNORE]"},
        {"xlUp()", "[XLUP()]"},
        {"Module1.xlUp", "[MODULE1.XLUP]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(std::string("v = ") + c.expression), std::string("(let [V] ") + c.value + ")") << c.expression;

    const CCompiledModule crlf("Sub T()\nv = vbCrLf\nEnd Sub\n");
    // Reads the raw value instead of a dump, to compare the two control characters themselves.
    // Child 0 of the procedure is the assignment, whose child 0 is the target and child 1 the
    // value.
    EXPECT_EQ(crlf.Procedure(0)->Child(0)->Child(1)->Value().GetString(), u"\r\n");
}

TEST(VbaCompileTree, ReferencesCallsAndArguments)
{
    // A call gives the same tree with or without Call, and an omitted argument keeps its place,
    // shown as "_". On the right of "=" a name takes no arguments without parentheses, so x = Foo
    // -1 is a subtraction. Assigning Nothing leaves out the value child altogether, so code that
    // walks a let or set node must expect a single child. After a dot, a keyword such as Open is a
    // plain member name.
    const struct {
        const char* statement;
        const char* tree;
    } cases[] = {
        {"Set c = New Collection", "(set [C] (new [COLLECTION]))"},
        {"Set r = Nothing", "(set [R])"},
        {"Foo 1, , 3", "[FOO(1,_,3)]"},
        {"Call Foo(1, , 3)", "[FOO(1,_,3)]"},
        {"Foo a:=1, B:=2", "[FOO(a:=1,B:=2)]"},
        // Keywords name parameters too.
        {"ws.PrintOut From:=2, To:=5", "[WS.PRINTOUT(From:=2,to:=5)]"},
        {"ws.PrintOut To:=5", "[WS.PRINTOUT(to:=5)]"},
        {"x = f(Step:=1, Type:=(2), Next:=3)", "(let [X] [F(step:=1,type:=2,next:=3)])"},
        {"x = f(1)(2)", "(let [X] [F(1)(2)])"},
        {"Range(\"A1\").Value = 5", "(let [RANGE(\"A1\").VALUE] 5)"},
        {"MsgBox \"a rem b\"", "[MSGBOX(\"a rem b\")]"},
        {"Debug.Print x", "[DEBUG.PRINT([X])]"},
        {"x = Foo -1", "(let [X] (- [FOO] 1))"},
        {"x = [A1]", "(let [X] [{a1}])"},
        {"Debug.Print [A1], 2", "[DEBUG.PRINT([{a1}],2)]"},
        {"Call Foo(ByVal x, ByRef y)", "[FOO((byval [X]),(byref [Y]))]"},
        {"x = Nothing", "(let [X])"},
        {"rs.Open", "[RS.OPEN]"},
        {"Retry:", "RETRY:"},
        {"x = 1: y = 2", "(let [X] 1); (let [Y] 2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(c.statement), c.tree) << c.statement;

    const CCompiledModule compiled("Sub T()\nWith x\n.Cells(1, 1) = 2\nEnd With\nEnd Sub\n");
    // A reference with a leading dot stays open in the tree, without a copy of the With object.
    EXPECT_EQ(Dump(compiled.Procedure(0)->Child(0)), "(with [X] (let [.CELLS(1,1)] 2))");
}

TEST(VbaCompileTree, CompoundStatements)
{
    // ElseIf is no node kind of its own: it becomes an if nested in the else part. Case Else is a
    // body with no condition before it, and the name after Next leaves no trace. A test at the
    // head of a loop and one at its foot give different kinds, do-while and loop-until. ReDim
    // records the Option Base of its module, which is base0 here because the wrapped text sets
    // none.
    const struct {
        const char* statements;
        const char* tree;
    } cases[] = {
        {"If a Then b Else c", "(if [A] {[B]} {[C]})"},
        {"If a Then b: c", "(if [A] {[B]; [C]})"},
        {"If a Then MsgBox s Else Foo 1, 2", "(if [A] {[MSGBOX([S])]} {[FOO(1,2)]})"},
        {"If a Then\nb\nElseIf c Then\nd\nElse\ne\nEnd If", "(if [A] {[B]} (if [C] {[D]} {[E]}))"},
        {"If a Then: b\nEnd If", "(if [A] {[B]})"},
        {"Select Case x\nCase 1, 2 To 3\na\nCase Is >= 5\nb\nCase Else\nc\nEnd Select",
         "(select [X] (case 1 (to 2 3)) {[A]} (is>= 5) {[B]} {[C]})"},
        {"While x\ny\nWend", "(while [X] {[Y]})"},
        {"For i = 1 To n Mod 2\nNext i", "(for I 1 (% [N] 2) {})"},
        {"For i = 10 To 1 Step -1\nx\nNext", "(for I 10 1 (neg 1) {[X]})"},
        {"For Each c In Range(\"A1:B2\")\nNext", "(foreach [C] [RANGE(\"A1:B2\")] {})"},
        {"Do While a\nLoop", "(do-while [A] {})"},
        {"Do\nx\nLoop Until b", "(loop-until [B] {[X]})"},
        {"Do\nLoop", "(do {})"},
        {"Exit Sub", "(exit 5)"},
        {"Exit While", "(exit 6)"},
        {"On Error Resume Next", "(onerror 1)"},
        {"On Error GoTo 0", "(onerror 3)"},
        {"On Error GoTo Handler", "(onerror 2 Handler)"},
        {"On Error Resume Handler", "(onerror 2 Handler)"},
        {"Error 5", "(error 5)"},
        {"GoTo Done", "(goto Done)"},
        {"Resume", "(resume)"},
        {"Resume Next", "(resume)"},
        {"Resume There", "(resume There)"},
        {"ReDim Preserve a(10)", "(redim base0 [A] 10)"},
        {"ReDim a(1 To 3, 2) As Long", "(redim base0 [A] (to 1 3) 2)"},
        {"ReDim a", "(redim base0 [A])"},
        {"Dim a(3) As String, b As New Collection", "(dim A v1 as STRING() 3); (dimnew B v1 as COLLECTION)"},
        {"Const N As Long = 2, M = 3", "(const N v1 2); (const M v1 3)"},
        {"Open p For Append Access Read Write Lock Write As #1 Len = 8", "(open [P] 1 #1 a3 l2 len 8)"},
        {"Close #2", "(close #2)"},
        {"Line Input #1, s", "(lineinput #1 [S])"},
        {"Print #1, a & b", "(print #1 (& [A] [B]))"},
        {"Write #1, a", "(write #1 [A])"},
        {"Input #1, a", "(input #1 [A])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(c.statements), c.tree) << c.statements;
}

TEST(VbaCompileTree, ModuleDeclarationsAndProcedures)
{
    // The two Option lines set fields of the module and add no node, so the nine declarations
    // after them take root positions 0 to 8 in source order. The checks below rely on these
    // positions.
    const CCompiledModule compiled("Option Explicit\nOption Base 1\n"
                                   "Public x As Long\nGlobal g\nPrivate Const K = 1\n"
                                   "Type Point\n  X As Double\n  Tags(3) As String\nEnd Type\n"
                                   "Private Enum Colors\n  Red = 1\n  Blue = Red + 1\nEnd Enum\n"
                                   "Declare PtrSafe Function GetTick Lib \"kernel\" Alias \"Tick\" () As Long\n"
                                   "Private Function F(ByVal s$, Optional n& = 5, ParamArray args()) As String\nEnd Function\n"
                                   "Property Let P(v)\nEnd Property\n"
                                   "Static Sub S()\nReDim a(2)\nEnd Sub\n");
    EXPECT_TRUE(compiled.errors.empty()) << compiled.Console();
    EXPECT_TRUE(compiled.module.optionExplicit);
    EXPECT_EQ(compiled.module.optionBase, 1);
    const VBE::CNode& root = compiled.Root();
    ASSERT_EQ(root.ChildCount(), 9u);
    EXPECT_EQ(Dump(root.Child(0)), "(dim X v0 as LONG)");
    EXPECT_EQ(Dump(root.Child(1)), "(dim G v1)");
    EXPECT_EQ(Dump(root.Child(2)), "(const K v1 1)");

    const auto* type = VBE::NodeAs<Nodes::CType>(root.Child(3));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, u"Point");
    ASSERT_EQ(type->ChildCount(), 2u);
    const auto* tags = VBE::NodeAs<Nodes::CTypeElement>(type->Child(1));
    // Element names and their types are stored in upper case, while the Type's own name keeps its
    // spelling. The one child is the bound 3 of the fixed array.
    EXPECT_EQ(tags->name, u"TAGS");
    EXPECT_EQ(tags->typeName, u"STRING");
    EXPECT_EQ(tags->ChildCount(), 1u);

    const auto* colors = VBE::NodeAs<Nodes::CEnum>(root.Child(4));
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->name, u"COLORS");
    // Private is stored as 1; the Public x above shows 0.
    EXPECT_EQ(colors->visibility, 1);
    ASSERT_EQ(colors->ChildCount(), 2u);
    // The value of Blue stays an expression that refers to Red and is not folded to 2 by the
    // compiler.
    EXPECT_EQ(Dump(colors->Child(1)->Child(0)), "(+ [RED] 1)");

    const auto* declared = VBE::NodeAs<Nodes::CImportedFunction>(root.Child(5));
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->name, u"GETTICK");
    // Library and alias come from string literals and keep their case, unlike the declared name.
    EXPECT_EQ(declared->library, u"kernel");
    EXPECT_EQ(declared->alias, u"Tick");
    EXPECT_EQ(declared->resultType.typeName, u"LONG");

    const auto* function = VBE::NodeAs<Nodes::CRegularFunction>(root.Child(6));
    ASSERT_NE(function, nullptr);
    EXPECT_FALSE(function->isSub);
    EXPECT_EQ(function->visibility, 1);
    EXPECT_EQ(function->resultType.typeName, u"STRING");
    ASSERT_EQ(function->parameters.size(), 3u);
    EXPECT_TRUE(function->parameters[0]->byVal);
    // A type given by a suffix such as $ is stored in lower case, one given by As in upper case,
    // so comparisons of type names must cope with both.
    EXPECT_EQ(function->parameters[0]->type.typeName, u"string");
    EXPECT_TRUE(function->parameters[1]->isOptional);
    EXPECT_EQ(function->parameters[1]->type.typeName, u"long");
    // The default value of an optional parameter is held as its child node.
    EXPECT_EQ(Dump(function->parameters[1]->Child(0)), "5");
    EXPECT_EQ(function->parameters[2]->name, u"ARGS");
    EXPECT_TRUE(function->parameters[2]->type.isArray);

    EXPECT_NE(VBE::NodeAs<Nodes::CPropertyLet>(root.Child(7)), nullptr);
    const auto* staticSub = VBE::NodeAs<Nodes::CFunction>(root.Child(8));
    ASSERT_NE(staticSub, nullptr);
    // Option Base 1 at the top of the module reaches the ReDim inside the body, which therefore
    // shows base1.
    EXPECT_EQ(Dump(staticSub->Child(0)), "(redim base1 [A] 2)");
}

TEST(VbaCompileTree, EmptyTextAndRecompilation)
{
    VBE::CModuleImpl module;
    // The compiler accepts a null book here, and empty text is a valid module with no nodes.
    EXPECT_TRUE(VbCompiler::CompileModule(u"", module, nullptr).empty());
    EXPECT_EQ(module.Root().ChildCount(), 0u);
    VbCompiler::CompileModule(u"Sub A()\nEnd Sub\n", module, nullptr);
    // Compiling into a module that already has a tree replaces it: A is there once, not twice. The
    // text also ends inside a comment without a line break.
    VbCompiler::CompileModule(u"Sub A()\nEnd Sub\n' only a comment", module, nullptr);
    EXPECT_EQ(module.Root().ChildCount(), 1u);
}

} // namespace VbaCompileTreeTest
