// Instances of class modules made by New: their own variables, property
// procedures, Class_Initialize and Class_Terminate.

#include "ObjectsFixture.h"

#include "vba/Compiler.h"
#include "vba/Engine.h"
#include "vba/ModuleImpl.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace VbaObjectsTest {

namespace class_test_detail {

std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// The book of BookXml with a class module Counter.
std::string BookWithClass(const std::string& code, const std::string& classCode, const std::string& code2 = "",
                          const std::string& extraModules = "")
{
    std::string xml = BookXml(code, "", code2, extraModules);
    const std::size_t end = xml.find("</Modules>");
    xml.insert(end, "<ObjectModule name=\"Counter\"><Code>" + XmlText(classCode) + "</Code></ObjectModule>");
    return xml;
}

// A row's code as the body of Check, which the flat evaluator runs, and of
// CheckT, whose label keeps it on the tree; "@" in it names the function.
std::string CheckFunctions(const std::string& body, const std::string& parameters)
{
    std::string out;
    for (const std::string name : {"Check", "CheckT"}) {
        std::string code = body;
        for (std::size_t at; (at = code.find('@')) != std::string::npos;)
            code.replace(at, 1, name);
        out += "Function " + name + "(" + parameters + ")\n" + (name == "CheckT" ? "T:\n" : "") + "    " + code +
               "\nEnd Function\n";
    }
    return out;
}

// The executable side of the book's module of that name.
VBE::CModuleImpl* ModuleNamed(Spreadsheet::Book& book, const std::u16string& name)
{
    const auto& modules = book.GetProject().Modules();
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (const auto module = modules.Item(i); module && Utils::EqualsNoCase(module->Name(), name))
            return Spreadsheet::Cast::To<VBE::CModuleImpl>(module.Get());
    return nullptr;
}

// Counter's members of every kind of declared type, Module2's Type and
// typed variables, and a procedure taking anything; the row's code in
// Check and CheckT, in Module1 or (inClass) in the class itself.
std::string TypedMembersBook(const std::string& check, bool inClass)
{
    return BookWithClass(
        "Sub Main()\n"
        "    Dim a As New Counter\n" +
            std::string(inClass ? "    Out.Log a.Check(a), a.CheckT(a)\n" : "    Out.Log Check(a), CheckT(a)\n") +
            "End Sub\n" + (inClass ? "" : check),
        "Public X As Long, Rng As Range, Kid As Counter, Flag As Boolean, Name As String, Items(1) As Range\n"
        "Public Sub Hit()\n"
        "End Sub\n"
        "Public Function Child()\n"
        "    Set Child = Kid\n"
        "End Function\n" +
            (inClass ? check : ""),
        "Public Type Pair\n"
        "    R As Range\n"
        "    K As Long\n"
        "End Type\n"
        "Public pr As Range, pn As Long, pa(1) As Range\n"
        "Public Function Probe(p)\n"
        "    On Error Resume Next\n"
        "    p.X = 1\n"
        "    Probe = Err.Number\n"
        "End Function\n");
}

struct TypedMemberRow {
    bool inClass;
    const char* body; // "@" names the function the row's code is in, o the instance
    const char* logged;
};


} // namespace class_test_detail

class VbaClassInstance : public CObjectsFixture {
protected:
    // Each row's code run in a book of its own, on the flat evaluator and
    // the tree alike.
    template <std::size_t N>
    void RunTypedMemberRows(const class_test_detail::TypedMemberRow (&rows)[N])
    {
        for (const auto& row : rows) {
            LoadXml(class_test_detail::TypedMembersBook(class_test_detail::CheckFunctions(row.body, "o"), row.inClass));
            EXPECT_EQ(Run("Main"), std::string(row.logged) + "\n") << row.body;
            VBE::ResetProject(book->GetProject());
        }
    }
};

TEST_F(VbaClassInstance, MembersReadAndWriteTheInstancesOwnVariables)
{
    LoadXml(class_test_detail::BookWithClass(
        "Sub Main()\n"
        "    Dim a As Counter, b As New Counter\n"
        "    Set a = New Counter\n"
        "    a.Bump: a.Bump: b.Bump\n"
        "    Out.Log a.Count, a.count, b.Count, a.Twice(5)\n"
        "    a.Count = 10\n"
        "    a.Label = \"x\"\n"
        "    Out.Log a.Count, a.Shown, b.Shown\n"
        "    On Error Resume Next\n"
        "    a.Nope\n"
        "    Out.Log Err.Description\n"
        "End Sub\n",
        "Private Count As Long\n"
        "Private m_label As String\n"
        "Private Sub Class_Initialize()\n"
        "    m_label = \"new\"\n"
        "End Sub\n"
        "Public Sub Bump()\n"
        "    Count = Count + 1\n"
        "End Sub\n"
        "Public Function Twice(x)\n"
        "    Dim Count\n"
        "    Count = x\n"
        "    Twice = Count * 2\n"
        "End Function\n"
        "Property Let Count(v)\n"
        "    Count = -1\n"
        "End Property\n"
        "Property Let Label(v)\n"
        "    m_label = v & \"!\"\n"
        "End Property\n"
        "Property Get Shown()\n"
        "    Shown = m_label & Count\n"
        "End Property\n"));
    EXPECT_EQ(Run("Main"), "2 2 1 10\n10 x!10 new1\nMember 'NOPE' not found.\n");
}

// Reads of a class's members with arguments, each with what it gives: a
// Property Get with a parameter takes it; one without takes none of its own,
// so an array it gives is indexed by them (not given whole) and an object
// hands them to its default member (a Collection's Item); a member
// variable's array is indexed likewise.
TEST_F(VbaClassInstance, ArgumentsOfAMemberReadGoToItsParametersOrIndexItsValue)
{
    const struct {
        const char* read;
        const char* logged;
    } cases[] = {
        {"k.At(3)", "0 30"},
        {"k.List(1)", "0 5"},
        {"k.List()(2)", "0 6"},
        {"k.List(5)", "51 Empty"},
        {"k.Arr(2)", "0 3"},
        {"k.Items.Item(2)", "0 8"},
        {"k.Items(2)", "0 8"},
    };
    for (const auto& c : cases) {
        LoadXml(class_test_detail::BookWithClass(std::string("Sub Main()\n"
                                                             "    On Error Resume Next\n"
                                                             "    Dim k As New Counter\n"
                                                             "    x = ") +
                                                     c.read +
                                                     "\n"
                                                     "    Out.Log Err.Number, IIf(IsEmpty(x), \"Empty\", x)\n"
                                                     "End Sub\n",
                                                 "Public Arr As Variant\n"
                                                 "Private m_items As New Collection\n"
                                                 "Private Sub Class_Initialize()\n"
                                                 "    Arr = Array(1, 2, 3)\n"
                                                 "    m_items.Add 7: m_items.Add 8\n"
                                                 "End Sub\n"
                                                 "Property Get At(i)\n"
                                                 "    At = i * 10\n"
                                                 "End Property\n"
                                                 "Property Get List()\n"
                                                 "    List = Array(4, 5, 6)\n"
                                                 "End Property\n"
                                                 "Property Get Items() As Collection\n"
                                                 "    Set Items = m_items\n"
                                                 "End Property\n"));
        EXPECT_EQ(Run("Main"), std::string(c.logged) + "\n") << c.read;
        // The project's compiled modules hold the book: let it go before the next.
        VBE::ResetProject(book->GetProject());
    }
}

// A member's name written alone inside another member of its class is a
// call of that member on the same instance, whatever its kind: read, a
// Property Get (with its parameters given) or Function; assigned, the
// Property Let or, with Set, the Property Set (an index before the value);
// a Sub as a statement. Two instances of other values each work on their
// own; each row runs flat (Check) and on the tree (CheckT, whose label
// keeps it there).
TEST_F(VbaClassInstance, AMembersNameAloneCallsItOnTheSameInstance)
{
    const struct {
        const char* body; // "@" names the function the row's code is in
        const char* logged;
    } cases[] = {
        {"@ = Size * 2", "6 6 20 20"},
        {"@ = Slot(1) + Size()", "103 103 110 110"},
        // Arguments of a Get that takes none index what it gives.
        {"@ = List(2) & List()(0)", "93 93 3010 3010"},
        {"Size = Size + 1: @ = m_size", "4 5 11 12"},
        {"Slot(2) = Size: @ = m_slots(2)", "3 3 10 10"},
        // An index the Let has no parameter for is refused, not taken for the value.
        {"On Error Resume Next: Size(1) = 7: @ = Err.Number & \"/\" & Size", "450/3 450/3 450/10 450/10"},
        {"Set Items = New Collection: Items.Add Size: @ = m_items.Count & \"/\" & Items(1)", "1/3 1/3 1/10 1/10"},
        {"@ = Doubled() + Doubled", "12 12 40 40"},
        {"Grow 2: @ = Size", "5 7 12 14"},
        // The local shadows the member in this call only.
        {"Dim m_size: m_size = -1: @ = Size & m_size", "3-1 3-1 10-1 10-1"},
        // A property without a Let refuses the store.
        {"On Error Resume Next: Fixed = 1: @ = Err.Description & Fixed",
         "Variable 'FIXED' not found.42 Variable 'FIXED' not found.42 Variable 'FIXED' not found.42 "
         "Variable 'FIXED' not found.42"},
    };
    for (const auto& c : cases) {
        LoadXml(class_test_detail::BookWithClass("Sub Main()\n"
                                                 "    Dim a As New Counter, b As New Counter\n"
                                                 "    a.Size = 3: b.Size = 10\n"
                                                 "    Out.Log a.Check(), a.CheckT(), b.Check(), b.CheckT()\n"
                                                 "End Sub\n",
                                                 "Private m_size, m_items, m_slots(3)\n"
                                                 "Private Sub Class_Initialize()\n"
                                                 "    m_slots(1) = 100\n"
                                                 "End Sub\n"
                                                 "Property Get Size()\n"
                                                 "    Size = m_size\n"
                                                 "End Property\n"
                                                 "Property Let Size(v)\n"
                                                 "    m_size = v\n"
                                                 "End Property\n"
                                                 "Property Get List()\n"
                                                 "    List = Array(m_size, 0, m_size * 3)\n"
                                                 "End Property\n"
                                                 "Property Get Fixed()\n"
                                                 "    Fixed = 42\n"
                                                 "End Property\n"
                                                 "Property Get Items()\n"
                                                 "    Set Items = m_items\n"
                                                 "End Property\n"
                                                 "Property Set Items(c)\n"
                                                 "    Set m_items = c\n"
                                                 "End Property\n"
                                                 "Property Get Slot(i)\n"
                                                 "    Slot = m_slots(i)\n"
                                                 "End Property\n"
                                                 "Property Let Slot(i, v)\n"
                                                 "    m_slots(i) = v\n"
                                                 "End Property\n"
                                                 "Sub Grow(by)\n"
                                                 "    m_size = m_size + by\n"
                                                 "End Sub\n"
                                                 "Function Doubled()\n"
                                                 "    Doubled = m_size * 2\n"
                                                 "End Function\n" +
                                                     class_test_detail::CheckFunctions(c.body, "")));
        EXPECT_EQ(Run("Main"), std::string(c.logged) + "\n") << c.body;
        VBE::ResetProject(book->GetProject());
    }
}

// Property procedures reached every way a name reaches them: indexed stores
// from outside, names shared with built-ins, Mid on a property, named
// arguments a Get has no parameter for, and properties of another module.
TEST_F(VbaClassInstance, PropertyProceduresTakeEveryStoreAndReadTheirNamesReach)
{
    const struct {
        const char* body; // "@" names the function the row's code is in, o its instance
        const char* logged;
    } cases[] = {
        // An indexed Let from outside gets its indexes and the value.
        {"o.Cell(1, 2) = 7: @ = m_grid(1, 2) & \"/\" & o.Cell(1, 2) & m_grid(2, 1)",
         "7/7 7/7"},
        {"On Error Resume Next: o.Cell(1) = 7: @ = Err.Number & m_grid(1, 0)", "450 450"},
        {"On Error Resume Next: o.Cell(1, 2, 3) = 7: @ = Err.Number & m_grid(1, 2)",
         "450 450"},
        {"On Error Resume Next: o.Size(5) = 1: @ = Err.Number & o.Size", "450abc 450abc"},
        // An index that fails makes no store, in no slot of its own.
        {"On Error Resume Next: o.Cell(1 / 0, 1) = 7: @ = Err.Number & m_grid(0, 1)", "95 95"},
        // Optional indexes left out take their defaults; the value stays last.
        {"o.Opt = 6: @ = m_left", "786 786"},
        {"o.Opt(1) = 6: @ = m_left", "186 186"},
        // An indexed Set from outside goes to the Property Set; with only a
        // Let it is refused, not given the value in an index's place.
        {"Set o.Slot(2) = New Collection: @ = IsObject(m_slots(2))", "True True"},
        {"On Error Resume Next: Set o.Cell(1, 2) = o: @ = Err.Number & TypeName(m_grid(1, 2))",
         "450Empty 450Empty"},
        // A built-in of the name is found before the class's own property.
        {"On Error Resume Next: Left = \"z\": @ = Err.Description & \"|\" & m_left",
         "Variable 'LEFT' not found.| Variable 'LEFT' not found.|"},
        {"On Error Resume Next: @ = Left & \"|\" & Err.Description",
         "|Left: wrong number of arguments |Left: wrong number of arguments"},
        {"@ = Left(\"abc\", 2) & o.Left", "abown abown"},
        // Mid on a property reads the Get and stores through the Let.
        {"Mid(Size, 2, 1) = \"X\": @ = m_size", "aXc aXc"},
        {"Mid(Slot(1), 1) = \"Q\": @ = m_slots(1)", "Qbc Qbc"},
        // A Get without parameters has none to name.
        {"On Error Resume Next: @ = List(x:=1) & \"|\" & Err.Number", "|448 |448"},
        {"On Error Resume Next: @ = o.List(x:=1) & \"|\" & Err.Number", "|448 |448"},
        // Erase is no statement here: a name of no procedure, as for any array.
        {"On Error Resume Next: Erase List: @ = Err.Description",
         "Variable 'ERASE' not found. Variable 'ERASE' not found."},
        // Public properties of another standard module, by name alone.
        {"Rate = 4: @ = Rate", "40 40"},
        // A Private one is not: the name is a variable of the call.
        {"@ = IsEmpty(Hidden)", "True True"},
    };
    for (const auto& c : cases) {
        LoadXml(class_test_detail::BookWithClass("Sub Main()\n"
                                                 "    Dim a As New Counter\n"
                                                 "    a.Size = \"abc\"\n"
                                                 "    Out.Log a.Check(a), a.CheckT(a)\n"
                                                 "End Sub\n",
                                                 "Private m_size, m_left, m_grid(2, 2), m_slots(2)\n"
                                                 "Private Sub Class_Initialize()\n"
                                                 "    m_slots(1) = \"abc\"\n"
                                                 "End Sub\n"
                                                 "Property Get Size()\n"
                                                 "    Size = m_size\n"
                                                 "End Property\n"
                                                 "Property Let Size(v)\n"
                                                 "    m_size = v\n"
                                                 "End Property\n"
                                                 "Property Get Slot(i)\n"
                                                 "    Slot = m_slots(i)\n"
                                                 "End Property\n"
                                                 "Property Let Slot(i, v)\n"
                                                 "    m_slots(i) = v\n"
                                                 "End Property\n"
                                                 "Property Set Slot(i, v)\n"
                                                 "    Set m_slots(i) = v\n"
                                                 "End Property\n"
                                                 "Property Let Opt(Optional a = 7, Optional b = 8, v)\n"
                                                 "    m_left = a & b & v\n"
                                                 "End Property\n"
                                                 "Property Get Cell(i, j)\n"
                                                 "    Cell = m_grid(i, j)\n"
                                                 "End Property\n"
                                                 "Property Let Cell(i, j, v)\n"
                                                 "    m_grid(i, j) = v\n"
                                                 "End Property\n"
                                                 "Property Get Left()\n"
                                                 "    Left = \"own\"\n"
                                                 "End Property\n"
                                                 "Property Let Left(v)\n"
                                                 "    m_left = v\n"
                                                 "End Property\n"
                                                 "Property Get List()\n"
                                                 "    List = Array(m_size, 2)\n"
                                                 "End Property\n" +
                                                     class_test_detail::CheckFunctions(c.body, "o"),
                                                 "Private m_rate\n"
                                                 "Public Property Get Rate()\n"
                                                 "    Rate = m_rate * 10\n"
                                                 "End Property\n"
                                                 "Public Property Let Rate(v)\n"
                                                 "    m_rate = v\n"
                                                 "End Property\n"
                                                 "Private Property Get Hidden()\n"
                                                 "    Hidden = 1\n"
                                                 "End Property\n"));
        EXPECT_EQ(Run("Main"), std::string(c.logged) + "\n") << c.body;
        VBE::ResetProject(book->GetProject());
    }
}

// Members reached from outside the module that declares them: another
// standard module's public names from a module linked before it, public
// array members of an instance stored into element by element, indexed Sets
// into an instance's members from inside its class, and the procedures of
// the book's and a sheet's own modules as their members. Each row runs flat
// (Check) and on the tree (CheckT), in Module1 (linked before Module2) or in
// the class.
TEST_F(VbaClassInstance, MembersAreReachedFromOutsideTheirModuleWhateverTheLinkOrder)
{
    const struct {
        bool inClass;
        const char* body; // "@" names the function the row's code is in, o the instance
        const char* logged;
    } cases[] = {
        // Module2's public names, seen from Module1 linked before it.
        {false, "Total = 5: @ = Total", "50 50"},
        {false, "Pool = 3: Bump: @ = Pool & Twice(4)", "48 48"},
        {false, "Total(2) = 6: @ = Total(3) & Total", "6662 6662"},
        // A public Get whose Let is private refuses the store from outside.
        {false, "On Error Resume Next: Fixed = 1: @ = Err.Description & Fixed",
         "Variable 'FIXED' not found.42 Variable 'FIXED' not found.42"},
        // A public array member takes a store into one element.
        {false, "o.Arr(1) = 5: o.Arr(2) = o.Arr(1) + 1: @ = o.Arr(1) & o.Arr(2) & IsEmpty(o.Arr(0))", "56True 56True"},
        {false, "o.Grid(1, 2) = 7: @ = o.Grid(1, 2) & UBound(o.Grid, 2) & o.Grid(2, 1)", "73 73"},
        {true, "o.Grid(2, 3) = 8: ReDim Preserve Grid(2, 4): @ = Grid(2, 3) & UBound(o.Grid, 2)", "84 84"},
        {false, "With o: .Arr(3) = 4: .Grid(2, 1) = 5: End With: @ = o.Arr(3) & o.Grid(2, 1)", "45 45"},
        {false, "Dim p As Pair: Set p.Items(1) = o: p.Items(0) = 3: @ = (p.Items(1) Is o) & p.Items(0)",
         "True3 True3"},
        {false, "On Error Resume Next: o.Arr(9) = 1: @ = Err.Description",
         "Index out of bounds: ARR( 9, 0) Index out of bounds: ARR( 9, 0)"},
        // The element takes the conversion of the member's declared type.
        {false, "Dim p As Pair: o.Flags(1) = \"yes\": p.Flags(0) = \"no\": @ = o.Flags(1) & p.Flags(0)",
         "TrueFalse TrueFalse"},
        {true, "On Error Resume Next: o.Flags(0) = \"maybe\": @ = Err.Number & Flags(0)", "95False 95False"},
        // The store holds the instance while its index drops the last
        // reference to it.
        {false, "Set Held = New Counter: Held.Arr(Dropped()) = 5: @ = Held Is Nothing", "True True"},
        // Set into an element holding an object with a default member
        // replaces the object; a plain store of an object gives its default.
        {false,
         "Dim a(1), c As New Collection: c.Add 7: Set a(0) = New Collection: Set a(0) = c: "
         "Sheet1.Range(\"A1\").Value = 9: a(1) = Sheet1.Range(\"A1\"): @ = a(0)(1) & a(0).Count & a(1)",
         "719 719"},
        // An indexed Set inside the class stores the object itself.
        {true, "Set o.Slots(2) = o: @ = (Slots(2) Is o) & IsObject(o.Slots(2)): Set Slots(2) = Nothing",
         "TrueTrue TrueTrue"},
        {true, "Set o.Keep(1) = o: @ = (m_kept(1) Is o) & (o.Keep(1) Is o): Set m_kept(1) = Nothing",
         "TrueTrue TrueTrue"},
        {false, "Set o.Slots(3) = New Collection: o.Slots(3).Add 4: @ = o.Slots(3)(1): Set o.Slots(3) = Nothing",
         "4 4"},
        // An array held in an element of a member array (or of the class's
        // own variable) takes a store into its elements in place; an object
        // held there takes the store as its default member.
        {false, "o.Arr(0) = Array(1, Array(2, 3)): o.Arr(0)(1)(0) = 9: o.Arr(0)(0) = 4: "
                "@ = o.Arr(0)(0) & o.Arr(0)(1)(0) & o.Arr(0)(1)(1)",
         "493 493"},
        {false, "With o: .Arr(1) = Array(5, 6): .Arr(1)(0) = 7: End With: @ = o.Arr(1)(0) & o.Arr(1)(1)", "76 76"},
        {true, "Arr(2) = Array(1, 2): Arr(2)(1) = 8: @ = o.Arr(2)(1) & Arr(2)(0)", "81 81"},
        {false, "Dim a(1), x: Set r = Sheet1.Range(\"A1:B2\"): On Error Resume Next: r(2) = 6: x = Err.Description: "
                "Err.Clear: a(1) = Array(r): a(1)(0)(2) = 6: @ = (x = Err.Description) & (x <> \"\")",
         "TrueTrue TrueTrue"},
        // Set into a variable or an element declared as a class takes that
        // class's instances and Nothing only.
        {false, "Dim c(1) As Counter, k As Counter: On Error Resume Next: Set c(0) = New Collection: x = Err.Number: "
                "Err.Clear: Set k = Sheet1: @ = x & Err.Number & (c(0) Is Nothing) & (k Is Nothing)",
         "9595TrueTrue 9595TrueTrue"},
        {false, "Dim c(1) As Counter, v(1) As Object: Set c(1) = o: Set v(0) = c(1): Set c(1) = Nothing: "
                "@ = (c(1) Is Nothing) & (v(0) Is o)",
         "TrueTrue TrueTrue"},
        // So does one declared as a type of the object model, variable,
        // element or parameter; Object and Variant take any object.
        {false, "Dim c As Collection, r As Range, w As Worksheet, b As Workbook: On Error Resume Next: "
                "Set c = Sheet1: x = Err.Number: Err.Clear: Set r = Sheet1: x = x & Err.Number: Err.Clear: "
                "Set w = Sheet1.Range(\"A1\"): x = x & Err.Number: Err.Clear: Set b = Sheet1: x = x & Err.Number: "
                "Err.Clear: Set c = ThisWorkbook: @ = x & Err.Number & (c Is Nothing) & (r Is Nothing) & "
                "(w Is Nothing) & (b Is Nothing)",
         "9595959595TrueTrueTrueTrue 9595959595TrueTrueTrueTrue"},
        {false, "Dim rs(1) As Range, ws(1) As Worksheet: On Error Resume Next: Set rs(0) = Sheet1: x = Err.Number: "
                "Err.Clear: Set ws(1) = Sheet1.Range(\"A1\"): @ = x & Err.Number & SetInto(Sheet1.Range(\"A1\"), Sheet1) & "
                "IsEmpty(rs(0)) & IsEmpty(ws(1))",
         "959595TrueTrue 959595TrueTrue"},
        {false, "Dim c As Collection, r As Range, w As Worksheet, b As Workbook, k(1) As Range, a As Object, v: "
                "Set c = New Collection: Set r = Sheet1.Range(\"A1:B2\"): Set w = Worksheets(\"Data\"): "
                "Set b = ThisWorkbook: Set k(1) = r: Set a = Sheet1: Set v = r: Set r = Nothing: "
                "@ = w.Name & TypeName(b) & (r Is Nothing) & k(1).Address & SetInto(r, Sheet1.Range(\"B2\"))",
         "DataWorkbookTrue$A$1:$B$20 DataWorkbookTrue$A$1:$B$20"},
        // What the object model hands out for a type takes no Type mismatch:
        // the application of the running host, and the active sheet that
        // SelectedSheets gives when no group of sheets is selected.
        {false, "Dim a As Application, s As Sheets, w As Worksheets: Set a = Application: "
                "Set s = ActiveWindow.SelectedSheets: Set w = s: Set w = Sheets: "
                "@ = (a Is Application) & (s Is ActiveSheet) & w.Count",
         "TrueTrue2 TrueTrue2"},
        // The control variable of For Each takes each object as Set does:
        // the loop stops at the first that is no Worksheet; an undeclared
        // one and a Long over numbers take every item.
        {false, "Dim w As Worksheet, c As New Collection, k As Long, d As New Collection: c.Add Sheet1: "
                "c.Add Sheet1.Range(\"A1\"): c.Add Sheet1: d.Add 4: d.Add \"5\": On Error Resume Next: "
                "For Each w In c: n = n + 1: Next: x = n & Err.Number & w.Name: Err.Clear: For Each v In c: m = m + 1: "
                "Next: For Each k In d: t = t & k: Next: @ = x & \"|\" & m & t & Err.Number",
         "195Sheet1|3450 195Sheet1|3450"},
        // The procedures of the book's and a sheet's own modules as members.
        {false, "ThisWorkbook.Note 4: Sheet1.Note 5: @ = ThisWorkbook.Greet(2) & Sheet1.Greet(Pool)",
         "book2sheet9 book2sheet9"},
    };
    for (const auto& c : cases) {
        const std::string check = class_test_detail::CheckFunctions(c.body, "o");
        LoadXml(class_test_detail::BookWithClass(
            "Sub Main()\n"
            "    Dim a As New Counter\n" +
                std::string(c.inClass ? "    Out.Log a.Check(a), a.CheckT(a)\n" : "    Out.Log Check(a), CheckT(a)\n") +
                "End Sub\n" + (c.inClass ? "" : check),
            "Public Arr(3), Grid, Slots(3), Flags(1) As Boolean\n"
            "Private m_kept(2)\n"
            "Private Sub Class_Initialize()\n"
            "    ReDim Grid(2, 3)\n"
            "End Sub\n"
            "Property Get Keep(i)\n"
            "    Set Keep = m_kept(i)\n"
            "End Property\n"
            "Property Set Keep(i, v)\n"
            "    Set m_kept(i) = v\n"
            "End Property\n" +
                (c.inClass ? check : ""),
            "Public Type Pair\n"
            "    Items(1) As Variant\n"
            "    Flags(1) As Boolean\n"
            "End Type\n"
            "Private m_total, m_at\n"
            "Public Pool, Held As Object\n"
            "Public Function SetInto(r As Range, v)\n"
            "    On Error Resume Next\n"
            "    Set r = v\n"
            "    SetInto = Err.Number\n"
            "End Function\n"
            "Public Function Dropped()\n"
            "    Set Held = Nothing\n"
            "    Dropped = 1\n"
            "End Function\n"
            "Public Property Get Total(Optional i = 1)\n"
            "    Total = m_total * 10 + m_at * i\n"
            "End Property\n"
            "Public Property Let Total(Optional i = 0, v)\n"
            "    m_total = v: m_at = i\n"
            "End Property\n"
            "Public Property Get Fixed()\n"
            "    Fixed = 42\n"
            "End Property\n"
            "Private Property Let Fixed(v)\n"
            "    Pool = v\n"
            "End Property\n"
            "Public Function Twice(x)\n"
            "    Twice = x * 2\n"
            "End Function\n"
            "Public Sub Bump()\n"
            "    Pool = Pool + 1\n"
            "End Sub\n",
                DocumentModuleXml("ThisWorkbook", "Public Function Greet(x)\n"
                                                  "    Greet = \"book\" & x\n"
                                                  "End Function\n"
                                                  "Public Sub Note(x)\n"
                                                  "    Pool = x\n"
                                                  "End Sub\n") +
                DocumentModuleXml("Sheet1", "Public Function Greet(x)\n"
                                            "    Greet = \"sheet\" & x\n"
                                            "End Function\n"
                                            "Public Sub Note(x)\n"
                                            "    Pool = Pool + x\n"
                                            "End Sub\n")));
        EXPECT_EQ(Run("Main"), std::string(c.logged) + "\n") << c.body;
        VBE::ResetProject(book->GetProject());
    }
}

// A member call keeps the procedure it found for the compilation of the
// class module it found it in: the module compiled again while an instance
// made before lives is looked at afresh by the same call site, for that
// instance and a new one; so is the project reset and linked again.
TEST_F(VbaClassInstance, AMemberCallFollowsItsClassModuleCompiledAgain)
{
    LoadXml(class_test_detail::BookWithClass("Public Kept As Counter\n"
                                             "Function Use(o)\n"
                                             "    Use = o.Twice(5)\n"
                                             "End Function\n"
                                             "Sub Main()\n"
                                             "    Set Kept = New Counter\n"
                                             "    Out.Log Use(Kept), Use(Kept)\n"
                                             "End Sub\n"
                                             "Sub Later()\n"
                                             "    Dim fresh As New Counter\n"
                                             "    Out.Log Use(Kept), Use(fresh)\n"
                                             "End Sub\n",
                                             "Public Function Twice(x)\n"
                                             "    Twice = x * 2\n"
                                             "End Function\n"));
    ASSERT_EQ(Run("Main"), "10 10\n");
    const struct {
        const char* classCode;
        const char* logged;
    } cases[] = {
        // The method moved behind another procedure, with another body.
        {"Sub First()\nEnd Sub\nPublic Function Twice(x)\n    Twice = x * 3\nEnd Function\n", "15 15\n"},
        // Now a property of that name, which takes the argument.
        {"Property Get Twice(x)\n    Twice = x + 100\nEnd Property\n", "105 105\n"},
        // Gone.
        {"Public Function Thrice(x)\n    Thrice = x\nEnd Function\n", "! 95 Member 'TWICE' not found.\n"},
        {"Public Function Twice(x)\n    Twice = x * 2\nEnd Function\n", "10 10\n"},
    };
    VBE::CModuleImpl* counter = class_test_detail::ModuleNamed(*book, u"Counter");
    ASSERT_NE(counter, nullptr);
    for (const auto& c : cases) {
        EXPECT_TRUE(VbCompiler::CompileModule(Utils::DecodeUtf8(c.classCode), *counter, book.Get()).empty());
        VBE::LinkModule(*counter, book.Get());
        EXPECT_EQ(Run("Later"), c.logged) << c.classCode;
    }
    VBE::ResetProject(book->GetProject());
    for (const char16_t* name : {u"Counter", u"Module1"})
        VBE::LinkModule(*class_test_detail::ModuleNamed(*book, name), book.Get());
    EXPECT_EQ(Run("Main"), "10 10\n");
}

// A method's call binds the instance's members to the slots of its scope
// that stand for them; an instance made before its module was compiled
// again, with the members declared in another order, keeps its own values
// beside a new instance, whichever runs first and however often.
TEST_F(VbaClassInstance, InstancesOfTwoCompilationsOfTheirModuleEachReachTheirOwnMembers)
{
    LoadXml(class_test_detail::BookWithClass("Public Kept As Counter\n"
                                             "Sub Main()\n"
                                             "    Set Kept = New Counter\n"
                                             "    Kept.A = \"a1\": Kept.B = \"b1\"\n"
                                             "    Out.Log Kept.Shown(), Kept.Shown()\n"
                                             "End Sub\n"
                                             "Sub Later()\n"
                                             "    Dim fresh As New Counter\n"
                                             "    fresh.A = \"a2\": fresh.B = \"b2\": fresh.C = \"c2\"\n"
                                             "    For i = 1 To 2\n"
                                             "        Out.Log Kept.Shown(), fresh.Shown(), Kept.Shown()\n"
                                             "    Next\n"
                                             "End Sub\n",
                                             "Public A, B\n"
                                             "Public Function Shown()\n"
                                             "    Shown = A & B\n"
                                             "End Function\n"));
    ASSERT_EQ(Run("Main"), "a1b1 a1b1\n");
    VBE::CModuleImpl* counter = class_test_detail::ModuleNamed(*book, u"Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(VbCompiler::CompileModule(u"Public C, B, A\n"
                                          u"Public Function Shown()\n"
                                          u"    Shown = A & B & C\n"
                                          u"End Function\n",
                                          *counter, book.Get())
                    .empty());
    VBE::LinkModule(*counter, book.Get());
    EXPECT_EQ(Run("Later"), "a1b1 a2b2c2 a1b1\na1b1 a2b2c2 a1b1\n");
}

// One read site of a member variable, on the flat evaluator (Check) and the
// tree (CheckT), meets instances of classes holding the name at other places
// (Counter's X is its second variable, Other's its third after an array A),
// a Property Get the module takes over its variable of the name, a Public
// array read whole (UBound(o.A)) and by index, and an instance kept from
// before its module was compiled again with the variables in another order:
// each read gives its own instance's value.
TEST_F(VbaClassInstance, AMemberReadSiteFollowsEachInstancesClass)
{
    const std::string other = "<ObjectModule name=\"Other\"><Code>" +
                              class_test_detail::XmlText("Public A(3), W, X\n"
                                                         "Private Sub Class_Initialize()\n"
                                                         "    X = \"ox\": W = \"ow\": A(1) = \"oa\"\n"
                                                         "End Sub\n") +
                              "</Code></ObjectModule><ObjectModule name=\"Third\"><Code>" +
                              class_test_detail::XmlText("Public W, X\n"
                                                         "Property Get X()\n"
                                                         "    X = \"px\"\n"
                                                         "End Property\n") +
                              "</Code></ObjectModule>";
    LoadXml(class_test_detail::BookWithClass(
        "Public Kept As Object\n"
        "Function Reads(c As Collection)\n"
        "    Dim o, s\n"
        "    For Each o In c\n"
        "        s = s & Check(o) & CheckT(o) & \" \"\n"
        "    Next\n"
        "    Reads = s\n"
        "End Function\n"
        "Function Arrays(o)\n"
        "    Arrays = o.A(1) & UBound(o.A)\n"
        "End Function\n"
        "Sub Main()\n"
        "    Dim c As New Collection, a As New Counter, b As Object, t As Third\n"
        "    Set b = New Other: Set t = New Third\n"
        "    a.X = \"cx\": a.A(1) = \"ca\"\n"
        "    c.Add a: c.Add b: c.Add t: c.Add a: c.Add b\n"
        "    Out.Log Reads(c)\n"
        "    Out.Log Arrays(a) & Arrays(b) & Arrays(a)\n"
        "    Set Kept = New Counter\n"
        "    Kept.X = \"kx\"\n"
        "End Sub\n"
        "Sub Later()\n"
        "    Dim c As New Collection, fresh As New Counter\n"
        "    fresh.X = \"fx\"\n"
        "    c.Add Kept: c.Add fresh: c.Add Kept\n"
        "    Out.Log Reads(c)\n"
        "End Sub\n",
        "Public W, X, A(2)\n", class_test_detail::CheckFunctions("@ = o.X", "o"), other));
    EXPECT_EQ(Run("Main"), "cxcx oxox pxpx cxcx oxox \nca2oa3ca2\n");
    VBE::CModuleImpl* counter = class_test_detail::ModuleNamed(*book, u"Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(VbCompiler::CompileModule(u"Public X, A(2), W\n", *counter, book.Get()).empty());
    VBE::LinkModule(*counter, book.Get());
    EXPECT_EQ(Run("Later"), "kxkx fxfx kxkx \n");
}

// A read site `o.X` and a store site `o.W = ...` met again and again by
// instances of one class, whose first use clears them for it: each read on
// the flat evaluator's body (Check) gives what the tree's (CheckT) gives,
// its own instance's value of every kind, also after a store; each store
// lands in its own instance.
TEST_F(VbaClassInstance, AMemberSiteMetAgainKeepsToEachInstance)
{
    LoadXml(class_test_detail::BookWithClass(
        "Function Reads(c As Collection)\n"
        "    Dim o, s\n"
        "    For Each o In c\n"
        "        s = s & Check(o) & CheckT(o) & \" \"\n"
        "        o.W = o.W & \"w\"\n"
        "    Next\n"
        "    Reads = s\n"
        "End Function\n"
        "Sub Main()\n"
        "    Dim c As New Collection, a As New Counter, b As New Counter, d As New Counter\n"
        "    a.X = 1.5: b.X = \"bx\"\n"
        "    c.Add a: c.Add b: c.Add a: c.Add d: c.Add b\n"
        "    Out.Log Reads(c)\n"
        "    a.X = 2: d.X = True\n"
        "    Out.Log Reads(c)\n"
        "    Out.Log a.W & \"|\" & b.W & \"|\" & d.W\n"
        "End Sub\n",
        "Public W, X, A(2)\n", class_test_detail::CheckFunctions("@ = o.X", "o")));
    EXPECT_EQ(Run("Main"), "1.51.5 bxbx 1.51.5  bxbx \n22 bxbx 22 TrueTrue bxbx \nwwww|wwww|ww\n");
}

// For Each into a variable declared as a class takes the instances of
// that class, item after item, and refuses the first of another class with
// its Type mismatch, on the flat form (Pass) and the walk (PassT) alike.
TEST_F(VbaClassInstance, ForEachRefusesAnItemOfAnotherClass)
{
    std::string passes;
    for (const std::string name : {"Pass", "PassT"})
        passes += "Sub " + name + "(c As Collection)\n" + (name == "PassT" ? "T:\n" : "") +
                  "    Dim o As Counter\n"
                  "    For Each o In c\n"
                  "        Seen = Seen & o.X\n"
                  "    Next\n"
                  "End Sub\n";
    LoadXml(class_test_detail::BookWithClass(
        "Public Seen\n" + passes +
            "Sub Main()\n"
            "    Dim c As New Collection, a As New Counter, b As New Counter, t As New Other\n"
            "    a.X = 1: b.X = 2\n"
            "    c.Add a: c.Add b: c.Add a: c.Add t: c.Add b\n"
            "    On Error Resume Next\n"
            "    Pass c: Out.Log Seen, Err.Number: Err.Clear: Seen = \"\"\n"
            "    PassT c: Out.Log Seen, Err.Number\n"
            "End Sub\n",
        "Public W, X, A(2)\n", "",
        "<ObjectModule name=\"Other\"><Code>" + class_test_detail::XmlText("Public X\n") + "</Code></ObjectModule>"));
    EXPECT_EQ(Run("Main"), "121 95\n121 95\n");
}

// One store site `o.X = v`, on the flat evaluator's body (Check) and the
// tree's (CheckT), meets instances of classes holding X at other places
// (Counter's second variable, Other's first), one whose X is a Property Let,
// and an instance kept from before its module was compiled again with the
// variables in another order: each store lands in its own instance's X,
// which Both shows beside W.
TEST_F(VbaClassInstance, AMemberStoreSiteFollowsEachInstancesClass)
{
    const std::string both = "Function Both()\n    Both = W & \"|\" & X\nEnd Function\n";
    const std::string other = "<ObjectModule name=\"Other\"><Code>" + class_test_detail::XmlText("Public X, W\n" + both) +
                              "</Code></ObjectModule><ObjectModule name=\"Third\"><Code>" +
                              class_test_detail::XmlText("Public W\n"
                                                         "Property Let X(v)\n"
                                                         "    W = \"let\" & v\n"
                                                         "End Property\n"
                                                         "Function Both()\n"
                                                         "    Both = W & \"|\"\n"
                                                         "End Function\n") +
                              "</Code></ObjectModule>";
    LoadXml(class_test_detail::BookWithClass("Public Kept As Object\n"
                                             "Function Writes(c As Collection)\n"
                                             "    Dim o, s, i\n"
                                             "    For Each o In c\n"
                                             "        i = i + 1\n"
                                             "        s = s & Check(o, i) & CheckT(o, \"t\" & i) & \" \"\n"
                                             "    Next\n"
                                             "    Writes = s\n"
                                             "End Function\n"
                                             "Sub Main()\n"
                                             "    Dim c As New Collection, a As New Counter, b As Object, t As Object\n"
                                             "    Set b = New Other\n"
                                             "    Set t = New Third\n"
                                             "    c.Add a: c.Add b: c.Add t: c.Add a: c.Add b\n"
                                             "    Out.Log Writes(c)\n"
                                             "    Set Kept = New Counter\n"
                                             "End Sub\n"
                                             "Sub Later()\n"
                                             "    Dim c As New Collection, fresh As New Counter\n"
                                             "    c.Add Kept: c.Add fresh: c.Add Kept\n"
                                             "    Out.Log Writes(c)\n"
                                             "End Sub\n",
                                             "Public W, X\n" + both,
                                             class_test_detail::CheckFunctions("o.X = v: @ = o.Both", "o, v"), other));
    EXPECT_EQ(Run("Main"), "|1|t1 |2|t2 let3|lett3| |4|t4 |5|t5 \n");
    VBE::CModuleImpl* counter = class_test_detail::ModuleNamed(*book, u"Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(VbCompiler::CompileModule(Utils::DecodeUtf8("Public X, W\n" + both), *counter, book.Get()).empty());
    VBE::LinkModule(*counter, book.Get());
    EXPECT_EQ(Run("Later"), "|1|t1 |2|t2 |3|t3 \n");
}

// A file statement's "#name" reads the variable by name as it runs: a
// method naming a member only there still works on the instance's member,
// and a procedure naming a public variable of another module only there on
// that variable.
TEST_F(VbaClassInstance, AFileNumberNamedOnlyAfterItsHashIsTheInstancesMember)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("brindle-class-file-" + std::to_string(::getpid()) + ".txt"))
            .string();
    LoadXml(class_test_detail::BookWithClass("Public Chan\n"
                                             "Sub Main()\n"
                                             "    Dim a As New Counter\n"
                                             "    a.OpenIt \"" +
                                                 path +
                                                 "\"\n"
                                                 "    a.Put \"one\": a.Put \"two\"\n"
                                                 "    a.CloseIt\n"
                                                 "    Chan = FreeFile\n"
                                                 "    ReadBack \"" +
                                                 path +
                                                 "\"\n"
                                                 "End Sub\n"
                                                 "Sub ReadBack(p)\n"
                                                 "    Open p For Input As #Chan\n"
                                                 "    Line Input #Chan, s: Line Input #Chan, t\n"
                                                 "    Close #Chan\n"
                                                 "    Out.Log s, t\n"
                                                 "End Sub\n",
                                             "Private fh\n"
                                             "Public Sub OpenIt(p)\n"
                                             "    fh = FreeFile\n"
                                             "    Open p For Output As #fh\n"
                                             "End Sub\n"
                                             "Public Sub Put(x)\n"
                                             "    Print #fh, x\n"
                                             "End Sub\n"
                                             "Public Sub CloseIt()\n"
                                             "    Close #fh\n"
                                             "End Sub\n"));
    EXPECT_EQ(Run("Main"), "one two\n");
    std::filesystem::remove(path);
}

// A method that names none of the instance's members leaves nothing of
// them in the frames: a call made next at the same depth, whose typed local
// sits where a member's slot was, starts that local afresh instead of
// writing through to the member.
TEST_F(VbaClassInstance, AMethodNamingNoMemberLeavesNoLinkToThemForTheNextCall)
{
    LoadXml(class_test_detail::BookWithClass("Sub Main()\n"
                                             "    Dim o As New Counter\n"
                                             "    o.Keep \"kept\"\n"
                                             "    For i = 1 To 2\n"
                                             "        o.Touch\n"
                                             "        Out.Log Fresh(), o.Shown\n"
                                             "        x = o.Nothing2()\n"
                                             "        Out.Log Fresh(), o.Shown\n"
                                             "    Next\n"
                                             "End Sub\n"
                                             "Function Fresh()\n"
                                             "    Dim t As String\n"
                                             "    t = t & \"x\"\n"
                                             "    Fresh = t\n"
                                             "End Function\n",
                                             "Private a\n"
                                             "Private s As String\n"
                                             "Public Sub Keep(v)\n"
                                             "    s = v\n"
                                             "End Sub\n"
                                             "Public Sub Touch()\n"
                                             "End Sub\n"
                                             "Public Function Nothing2()\n"
                                             "    Nothing2 = 1\n"
                                             "End Function\n"
                                             "Public Function Shown()\n"
                                             "    Shown = s\n"
                                             "End Function\n"));
    EXPECT_EQ(Run("Main"), "x kept\nx kept\nx kept\nx kept\n");
}

TEST_F(VbaClassInstance, TerminateRunsAtReleaseAndItsErrorIsReportedOnce)
{
    LoadXml(class_test_detail::BookWithClass("Public Log As String, Keep\n"
                                             "Sub Scoped()\n"
                                             "    Dim o As New Counter\n"
                                             "    o.Fail = False\n"
                                             "End Sub\n"
                                             "Sub Main()\n"
                                             "    Scoped\n"
                                             "    Out.Log Log\n"
                                             "    Log = \"\"\n"
                                             "    Dim o\n"
                                             "    Set o = New Counter\n"
                                             "    Set o = Nothing\n"
                                             "    Out.Log Log\n"
                                             "    Log = \"\"\n"
                                             "    Set o = New Counter\n"
                                             "    o.Fail = True\n"
                                             "    Set o = Nothing\n"
                                             "    Out.Log \"after\", Log\n"
                                             "    Set Keep = New Counter\n"
                                             "End Sub\n",
                                             "Public Fail As Boolean\n"
                                             "Private Sub Class_Terminate()\n"
                                             "    Log = Log & \"gone\"\n"
                                             "    If Fail Then x = 1 / 0\n"
                                             "End Sub\n"));
    EXPECT_EQ(Run("Main"), "gone\ngone\nafter gone\n! 95 Division by zero\n");
}

// Resetting the project lets go of a module's collection whose items'
// Class_Terminate reaches it through that same variable: the code finds the
// variable empty, never the collection being destroyed.
TEST_F(VbaClassInstance, ResetWhileTerminateReadsTheReleasedVariable)
{
    LoadXml(class_test_detail::BookWithClass("Public Registry As Collection\n"
                                             "Sub Main()\n"
                                             "    Set Registry = New Collection\n"
                                             "    Registry.Add New Counter\n"
                                             "    Registry.Add New Counter\n"
                                             "    Out.Log Registry.Count\n"
                                             "End Sub\n",
                                             "Private Sub Class_Terminate()\n"
                                             "    Out.Log TypeName(Registry)\n"
                                             "    Registry.Remove 1\n"
                                             "End Sub\n"));
    EXPECT_EQ(Run("Main"), "2\n");
    host.out->lines.clear();
    VBE::ResetProject(book->GetProject());
    EXPECT_EQ(host.out->lines, (std::vector<std::string>{"Empty", "Empty"}));
}

// Every release that ends an instance (Set to Nothing, a Set the
// Class_Terminate itself makes, an array over an array of instances, an
// element set to Nothing, a ReDim that drops elements, an array replaced, a
// Collection's Remove or its own release, a member set to Nothing, a local at
// the procedure's exit) leaves the variable holding its new value before the
// terminate code runs: that code reads the new value, never the instance
// being destroyed, and what it stores stays. On both forms.
TEST_F(VbaClassInstance, TerminateFindsTheReleasingVariableAlreadyNew)
{
    const struct {
        const char* probe; // Probe(n) in the terminate code of the instance with X = n
        const char* body;
        const char* logged;
    } rows[] = {
        {"Probe = TypeName(g)", "Set g = New Counter\nSet g = Nothing\n@ = tlog & TypeName(g)", "t0EmptyEmpty"},
        {"If n = 1 Then Set g = New Counter: g.X = 2", "Set g = New Counter: g.X = 1\nSet g = Nothing\n@ = tlog & g.X",
         "t12"},
        {"Probe = a(0)", "a = Array(New Counter)\na = Array(5)\n@ = tlog & a(0)", "t055"},
        {"Probe = TypeName(a(1))", "ReDim a(2)\nSet a(1) = New Counter\nSet a(1) = Nothing\n@ = tlog", "t0Empty"},
        {"Probe = UBound(a)", "ReDim a(3)\nSet a(3) = New Counter\nReDim a(1)\n@ = tlog & UBound(a)", "t011"},
        {"Probe = UBound(a)", "ReDim a(3)\nSet a(0) = New Counter\na = Array(1, 2)\n@ = tlog", "t01"},
        {"Probe = c.Count",
         "Set c = New Collection\nc.Add New Counter, \"k\"\nc.Add 5\nc.Remove \"k\"\n@ = tlog & c.Count", "t011"},
        {"Probe = TypeName(c)", "Set c = New Collection\nc.Add New Counter\nSet c = Nothing\n@ = tlog", "t0Empty"},
        {"If n = 2 Then Probe = TypeName(g.Kid)",
         "Set g = New Counter: g.X = 1\nSet g.Kid = New Counter: g.Kid.X = 2\nSet g.Kid = Nothing\n@ = tlog",
         "t2Empty"},
        {"Probe = n", "Hold\n@ = tlog", "t33"},
        // The loop variable of a For Each moving on, a variable let go
        // through a ByRef parameter, a variable of the class's own type.
        {"If n = 1 Then Set g = New Counter: g.X = 7",
         "Set c = New Collection: c.Add New Counter: c(1).X = 1: c.Add New Counter: c(2).X = 2\n"
         "For Each g In c\nIf g.X = 1 Then c.Remove 1\nNext\n@ = tlog & g.X",
         "t17"},
        {"If n = 1 Then Set g = New Counter: g.X = 7", "Set g = New Counter: g.X = 1\nDrop g\n@ = tlog & g.X",
         "t17"},
        {"If n = 1 Then Set w = New Counter: w.X = 7", "Set w = New Counter: w.X = 1\nSet w = Nothing\n@ = tlog & w.X",
         "t17"},
        // A For counter put over an instance, in the variable itself and
        // through a ByRef parameter.
        {"Probe = TypeName(g) & g", "Set g = New Counter\nFor g = 4 To 4\nNext\n@ = tlog & g", "t0Number45"},
        {"Probe = TypeName(g) & g", "Set g = New Counter\nCountOn g\n@ = tlog & g", "t0Number45"},
    };
    const std::string classCode = "Public X As Long, Kid\n"
                                  "Private Sub Class_Terminate()\n"
                                  "    tlog = tlog & \"t\" & X & Probe(X)\n"
                                  "End Sub\n";
    for (const auto& row : rows) {
        LoadXml(class_test_detail::BookWithClass(
            "Public g, a, c As Collection, tlog As String, w As Counter\nSub Main()\n    Out.Log Check(0), CheckT(0)\n"
            "End Sub\nSub Hold()\n    Dim o As New Counter\n    o.X = 3\nEnd Sub\n"
            "Sub Drop(v)\n    Set v = Nothing\nEnd Sub\nSub CountOn(v)\n    For v = 4 To 4\n    Next\nEnd Sub\n"
            "Function Probe(n)\n    " +
                std::string(row.probe) + "\nEnd Function\n" +
                class_test_detail::CheckFunctions(std::string("tlog = \"\"\n") + row.body +
                                                      "\nSet g = Nothing: Set c = Nothing: Set w = Nothing",
                                                  "z"),
            classCode));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + " " + row.logged + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// An error handler that lets go of an instance keeps its Err: the
// Class_Terminate the release runs (which meets and resumes an error of its
// own) is no call the handler made. A procedure the handler calls clears
// Err when it returns, as every call does. On both forms.
TEST_F(VbaClassInstance, AnInstanceReleasedInAHandlerLeavesItsErrAlone)
{
    const struct {
        const char* release;
        const char* logged;
    } rows[] = {
        {"c.Remove \"k\"", "95 Division by zero t"},
        {"Set g = Nothing", "95 Division by zero t"},
        {"Set a(0) = Nothing", "95 Division by zero t"},
        {"Quiet", "0  "},
    };
    const std::string classCode = "Private Sub Class_Terminate()\n"
                                  "    tlog = tlog & \"t\"\n"
                                  "    On Error Resume Next\n"
                                  "    Error 7\n"
                                  "End Sub\n";
    for (const auto& row : rows) {
        const std::string body = std::string("Set c = New Collection: c.Add New Counter, \"k\"\n"
                                             "Set g = New Counter: ReDim a(0): Set a(0) = New Counter\n"
                                             "tlog = \"\"\nOn Error GoTo h\nx = 1 / 0\nExit Function\nh:\n") +
                                 row.release + "\n@ = Err.Number & \" \" & Err.Description & \" \" & tlog";
        LoadXml(class_test_detail::BookWithClass(
            "Public g, a, c As Collection, tlog As String\nSub Main()\n    Out.Log Check(0)\n    Out.Log CheckT(0)\n"
            "End Sub\nSub Quiet()\nEnd Sub\n" +
                class_test_detail::CheckFunctions(body, "z"),
            classCode));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + "\n" + row.logged + "\n") << row.release;
        VBE::ResetProject(book->GetProject());
    }
}

// A class's method of more than 64 parameters binds its arguments as a
// shorter one does: named ones by name (an unknown name refused), one left
// out staying Empty, an Empty given to a typed one converted. On both forms.
TEST_F(VbaClassInstance, AMethodPastTheSixtyFourthParameterBindsAsAShortOne)
{
    std::string parameters;
    for (int i = 1; i <= 64; ++i)
        parameters += "p" + std::to_string(i) + ", ";
    const std::string classCode = "Function Many(" + parameters +
                                  "ByVal q65 As Long, Optional ByVal q66 As String = \"d\")\n"
                                  "    Many = TypeName(p2) & p2 & \"|\" & TypeName(q65) & q65 & \"|\" & q66\n"
                                  "End Function\n";
    const struct {
        const char* body;
        const char* logged;
    } rows[] = {
        {"@ = o.Many(1, 2)", "Number2|Empty|d"},
        {"@ = o.Many(1, q66:=\"s\", q65:=\"8\")", "Empty|Number8|s"},
        {"Dim e: @ = o.Many(1, q65:=e)", "Empty|Number0|d"},
        {"On Error Resume Next: x = o.Many(1, zz:=2): @ = Err.Number & Err.Description",
         "448Named argument 'zz' not found"},
    };
    for (const auto& row : rows) {
        LoadXml(class_test_detail::BookWithClass(
            "Sub Main()\n    Out.Log Check(), CheckT()\nEnd Sub\n" +
                class_test_detail::CheckFunctions(std::string("Dim o As New Counter\n") + row.body, ""),
            classCode));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + " " + row.logged + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// A method's object result is read for its default member once the method
// has returned: a failing read is the caller's, at the caller's statement
// (the second call takes the site the first one cleared).
TEST_F(VbaClassInstance, DefaultMemberOfAMethodsResultFailsInTheCaller)
{
    LoadXml(class_test_detail::BookWithClass("Sub Main()\n"
                                             "    Out.Log Used()\n"
                                             "End Sub\n"
                                             "Function Used()\n"
                                             "    Dim o\n"
                                             "    Set o = New Counter\n"
                                             "    For i = 1 To 2\n"
                                             "        Used = o.Gone(i) + 1\n"
                                             "    Next\n"
                                             "End Function\n",
                                             "Public Function Gone(k)\n"
                                             "    Dim ws\n"
                                             "    Gone = k\n"
                                             "    If k = 1 Then Exit Function\n"
                                             "    Set ws = Worksheets.Add\n"
                                             "    Set Gone = ws.Range(\"A1\")\n"
                                             "    Application.DisplayAlerts = False\n"
                                             "    ws.Delete\n"
                                             "End Function\n"));
    EXPECT_EQ(Run("Main"), "! 95 Range: Its worksheet has been deleted\n");
    ASSERT_EQ(app->reports.size(), 1u);
    EXPECT_EQ(app->reports[0].callStack, (std::vector<std::u16string>{u"USED", u"MAIN"}));
    ASSERT_EQ(app->reports[0].statement.size(), 1u);
    EXPECT_EQ(Utils::ToUtf8(app->reports[0].statement[0]), "USED = O.GONE(I) + 1");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

TEST_F(VbaClassInstance, TypeValuesHoldTheirElements)
{
    Load("Type PT\n"
         "    X As Long\n"
         "    Name As String\n"
         "    Inner As Pair\n"
         "End Type\n"
         "Type Pair\n"
         "    A\n"
         "End Type\n"
         "Dim Shared As PT\n"
         "Sub Main()\n"
         "    Dim p As PT, list(2) As PT\n"
         "    Out.Log p.X, \"[\" & p.Name & \"]\"\n"
         "    p.X = 3: p.name = \"n\": p.Inner.A = 7\n"
         "    list(1).X = 5: Shared.X = 9\n"
         "    Out.Log p.X, p.Name, p.Inner.a, list(1).X, list(2).X, Shared.X\n"
         "    On Error Resume Next\n"
         "    p.Z = 1\n"
         "    Out.Log Err.Number, Err.Description\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "0 []\n3 n 7 5 0 9\n95 Member 'Z' not found in the object of type: 'PT'\n");
}

// Two modules whose Types hold fixed arrays of each other: the module
// compiled second finds the circle and leaves its Type out, so a value of
// the first is made at once, its elements of the missing Type Empty.
TEST_F(VbaClassInstance, TypesHoldingEachOtherAcrossModulesAreRefused)
{
    Load("Type A\n    Bs(9) As B\n    N As Long\nEnd Type\n"
         "Sub Main()\n    Dim x As A\n    x.N = 3\n    Out.Log x.N, IsEmpty(x.Bs(9))\nEnd Sub\n",
         "", "Type B\n    Others(9) As A\nEnd Type\n");
    const std::u16string console = book->GetConsole().Text();
    EXPECT_NE(console.find(u"A Type cannot hold itself, directly or through another Type, save in a dynamic array"
                           u" : Type B"),
              std::u16string::npos)
        << Utils::ToUtf8(console);
    EXPECT_EQ(Run("Main"), "3 True\n");
}

// Three modules whose Types hold each other in a circle (A a fixed array of
// B, B an element of C, C a fixed array of A): the module compiled last
// closes the circle and its Type is left out; a fixed array of a Type that
// holds the first only in a dynamic array is no circle and stays.
TEST_F(VbaClassInstance, TypesHoldingEachOtherThroughThreeModulesAreRefused)
{
    Load("Type A\n    Bs(9) As B\n    N As Long\nEnd Type\n"
         "Type D\n    Es(9) As E\nEnd Type\n"
         "Sub Main()\n    Dim x As A, d As D\n    x.N = 3\n    ReDim d.Es(2).Back(1)\n    d.Es(2).Back(1).N = 4\n"
         "    Out.Log x.N, IsEmpty(x.Bs(9).One), d.Es(2).Back(1).N\nEnd Sub\n",
         "", "Type B\n    One As C\nEnd Type\nType E\n    Back() As A\nEnd Type\n",
         "<CodeModule name=\"Module3\"><Code>Type C\n    Cs(9) As A\nEnd Type\n</Code></CodeModule>");
    const std::u16string console = book->GetConsole().Text();
    EXPECT_NE(console.find(u"A Type cannot hold itself, directly or through another Type, save in a dynamic array"
                           u" : Type C"),
              std::u16string::npos)
        << Utils::ToUtf8(console);
    EXPECT_EQ(console.find(u"Type E"), std::u16string::npos) << Utils::ToUtf8(console);
    EXPECT_EQ(Run("Main"), "3 True 4\n");
}

TEST_F(VbaClassInstance, TypeValuesCopyOnAssignment)
{
    Load("Type Pair\n"
         "    A\n"
         "End Type\n"
         "Type PT\n"
         "    X As Long\n"
         "    Inner As Pair\n"
         "    Scores(1 To 3) As Double\n"
         "    Corners(1) As Pair\n"
         "    Spare() As Long\n"
         "End Type\n"
         "Function Made(x) As PT\n"
         "    Made.X = x\n"
         "End Function\n"
         "Sub Main()\n"
         "    Dim p As PT, q As PT, list() As PT, other As Pair\n"
         "    p.X = 1: p.Inner.A = 2: p.Scores(2) = 2.5: p.Corners(1).A = \"c\"\n"
         "    q = p\n"
         "    q.X = 10: q.Inner.A = 20: q.Scores(2) = 9: q.Corners(1).A = \"d\"\n"
         "    Out.Log p.X, p.Inner.A, p.Scores(2), p.Corners(1).A, q.X, q.Inner.A, q.Scores(2), q.Corners(1).A\n"
         "    Out.Log LBound(p.Scores), UBound(p.Scores), p.Scores(1), IsEmpty(p.Spare), p.Corners(0).A = Empty\n"
         "    ReDim p.Spare(2)\n"
         "    p.Spare(2) = \"7\"\n"
         "    Out.Log UBound(p.Spare), p.Spare(2) + 1, p.Spare(0)\n"
         "    ReDim list(1)\n"
         "    list(0) = p\n"
         "    list(0).X = 5\n"
         "    ReDim list(2)\n"
         "    list(2).X = 7\n"
         "    Out.Log p.X, list(0).X, list(1).X, list(2).X\n"
         "    q = Made(4)\n"
         "    Out.Log q.X\n"
         "    On Error Resume Next\n"
         "    q = other\n"
         "    Out.Log Err.Number, q.X: Err.Clear\n"
         "    q.Inner = 3\n"
         "    Out.Log Err.Number\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "1 2 2.5 c 10 20 9 d\n1 3 0 True True\n2 8 0\n1 5 0 7\n4\n95 4\n95\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {


// A member of Nothing (an object variable never set or set to Nothing, a
// parameter given Nothing, a member holding none) is refused on every route
// (read, store, Set, call, With, each link of a chain) as a member of any
// value that is no object: a read or call names the name before it, a store
// expects an object.
TEST_F(VbaClassInstance, AMemberOfNothingNamesTheNameThatHoldsNoObject)
{
    const class_test_detail::TypedMemberRow cases[] = {
        {false, "Dim n As Counter: On Error Resume Next: x = n.X: @ = Err.Number & Err.Description",
         "95Procedure 'N' not found. 95Procedure 'N' not found."},
        {false, "Dim n As Counter: On Error Resume Next: n.X = 1: a = Err.Description: Err.Clear: n.Hit: "
                "a = a & \"|\" & Err.Description: Err.Clear: Call n.Hit: a = a & \"|\" & Err.Description: Err.Clear: "
                "x = n.Child(): a = a & \"|\" & Err.Description: Err.Clear: Set n.Kid = o: "
                "@ = a & \"|\" & Err.Number & Err.Description",
         "Object expected|Procedure 'N' not found.|Procedure 'N' not found.|Procedure 'N' not found.|95Object expected "
         "Object expected|Procedure 'N' not found.|Procedure 'N' not found.|Procedure 'N' not found.|95Object expected"},
        {false, "Dim v: Set v = o: Set v = Nothing: On Error Resume Next: v.X = 2: a = Err.Description: Err.Clear: "
                "x = v.Name: @ = a & \"|\" & Err.Number & Err.Description",
         "Object expected|95Procedure 'V' not found. Object expected|95Procedure 'V' not found."},
        {false, "Dim n As Object: On Error Resume Next: With n: .X = 1: a = Err.Description: Err.Clear: x = .X: "
                "a = a & \"|\" & Err.Description: Err.Clear: .Hit: End With: @ = a & \"|\" & Err.Number & Err.Description",
         "Object expected|Object expected|95Object expected Object expected|Object expected|95Object expected"},
        {false, "On Error Resume Next: x = o.Kid.X: a = Err.Description: Err.Clear: o.Kid.X = 1: "
                "a = a & \"|\" & Err.Description: Err.Clear: o.Kid.Hit: a = a & \"|\" & Err.Description: Err.Clear: "
                "Set o.Kid.Kid = o: a = a & \"|\" & Err.Description: Err.Clear: x = o.Child.Name: "
                "@ = a & \"|\" & Err.Number & Err.Description",
         "Member 'KID' not found.|Object expected|Member 'KID' not found.|Object expected|95Member 'CHILD' not found. "
         "Member 'KID' not found.|Object expected|Member 'KID' not found.|Object expected|95Member 'CHILD' not found."},
        {true, "On Error Resume Next: Kid.X = 1: a = Err.Description: Err.Clear: x = Kid.X: "
               "@ = a & \"|\" & Err.Number & Err.Description",
         "Object expected|95Procedure 'KID' not found. Object expected|95Procedure 'KID' not found."},
        {false, "@ = Probe(Nothing) & Probe(o)", "950 950"},
        {false, "On Error Resume Next: Dbg.Print 1: a = Err.Number & Err.Description: Err.Clear: x = o.X.Y: "
                "@ = a & \"|\" & Err.Number & Err.Description",
         "95Procedure 'DBG' not found.|95Member 'X' not found. 95Procedure 'DBG' not found.|95Member 'X' not found."},
    };
    RunTypedMemberRows(cases);
}

// A store into a member variable, whatever the path that reaches it (an
// instance's member or array element, a Type value's element, With, the
// class's own code, a late-bound Object), keeps to the member's declared
// type as a plain variable does: Set takes only what the type holds (95),
// a plain store converts ("5" into a Long is 5, "abc" fails as Dim n As
// Long takes it), and a member holding an object takes a plain store as
// its default property.
TEST_F(VbaClassInstance, AStoreIntoAMemberKeepsToItsDeclaredType)
{
    const class_test_detail::TypedMemberRow cases[] = {
        {false, "On Error Resume Next: Set o.Rng = Sheet1: a = Err.Number: Err.Clear: "
                "Set o.Rng = Sheet1.Range(\"A1\"): @ = a & Err.Number & o.Rng.Address",
         "950$A$1 950$A$1"},
        {false, "On Error Resume Next: Set o.Kid = New Collection: a = Err.Number: Err.Clear: "
                "Set o.Kid = New Counter: @ = a & Err.Number & (o.Kid Is Nothing): Set o.Kid = Nothing",
         "950False 950False"},
        {false, "Dim p As Pair: On Error Resume Next: Set p.R = Sheet1: a = Err.Number: Err.Clear: "
                "Set p.R = Sheet1.Range(\"B2\"): @ = a & Err.Number & p.R.Address",
         "950$B$2 950$B$2"},
        {false, "On Error Resume Next: Set o.Items(1) = Sheet1: a = Err.Number: Err.Clear: Set pa(0) = Sheet1: "
                "@ = a & Err.Number & IsEmpty(o.Items(1)) & IsEmpty(pa(0))",
         "9595TrueTrue 9595TrueTrue"},
        {false, "On Error Resume Next: With o: Set .Rng = Sheet1: End With: @ = Err.Number & IsEmpty(o.Rng)",
         "95True 95True"},
        {true, "On Error Resume Next: Set o.Rng = Sheet1: @ = Err.Number & IsEmpty(Rng)", "95True 95True"},
        {false, "o.X = \"5\": a = TypeName(o.X) & o.X: On Error Resume Next: o.X = \"abc\": "
                "@ = a & \"|\" & Err.Number & \"|\" & o.X",
         "Number5|95|5 Number5|95|5"},
        {false, "o.Flag = \"yes\": o.Name = 12: Dim p As Pair: p.K = \"7\": "
                "@ = o.Flag & TypeName(o.Name) & TypeName(p.K) & p.K",
         "TrueStringNumber7 TrueStringNumber7"},
        {false, "Dim w As Object: Set w = o: w.X = \"3\": With o: .Name = 4: End With: "
                "@ = TypeName(o.X) & TypeName(o.Name)",
         "NumberString NumberString"},
        {true, "o.X = \"4\": @ = TypeName(X) & X", "Number4 Number4"},
        // A store out of the member's range changes nothing, from outside
        // the instance and from its own code.
        {false, "o.X = 5: On Error Resume Next: o.X = 3E+10: @ = o.X & \"/\" & Err.Number", "5/6 5/6"},
        {true, "X = 5: On Error Resume Next: X = 3E+10: @ = X & \"/\" & Err.Number", "5/6 5/6"},
        {false, "Set o.Rng = Sheet1.Range(\"C3\"): o.Rng = 6: @ = Sheet1.Range(\"C3\").Value & o.Rng.Address",
         "6$C$3 6$C$3"},
    };
    RunTypedMemberRows(cases);
}

// A call statement without parentheses takes New and Nothing as its
// arguments as a call with them does; a procedure its module's compilation
// left out is reported when compiled and is then no macro to run.
TEST_F(VbaClassInstance, CallStatementsTakeNewAndNothingAndACompileErrorLeavesNoMacro)
{
    LoadXml(class_test_detail::BookWithClass("Private Took\n"
                                             "Sub Main()\n"
                                             "    Dim c As New Collection\n"
                                             "    c.Add New Counter\n"
                                             "    c.Add New Counter, \"k\"\n"
                                             "    Take Nothing\n"
                                             "    Take New Counter\n"
                                             "    Take(New Counter)\n"
                                             "    Out.Log c.Count, TypeName(c(\"k\")), Took, TypeName(Made(New Counter))\n"
                                             "End Sub\n"
                                             "Sub Take(p)\n"
                                             "    Took = Took & TypeName(p)\n"
                                             "End Sub\n"
                                             "Function Made(p)\n"
                                             "    Set Made = p\n"
                                             "End Function\n"
                                             "Sub Odd()\n"
                                             "    Out.Log New Counter Is Nothing, (New Counter Is Nothing) = False\n"
                                             "    Take New Nope, 1\n"
                                             "End Sub\n",
                                             "Public X\n",
                                             "Sub Broken()\n"
                                             "    x = (1\n"
                                             "End Sub\n"
                                             "Sub Fine()\n"
                                             "    Out.Log \"fine\"\n"
                                             "End Sub\n"));
    EXPECT_EQ(Run("Main"), "2 Object EmptyObjectObject Object\n");
    EXPECT_EQ(Run("Fine"), "fine\n");
    // New binds to the class name alone; an error in a statement holding
    // one is reported with the statement's text.
    EXPECT_EQ(Run("Odd"), "False True\n! 95 Object 'NOPE' was not created.\n");
    // The refused line was reported on the book's console when the module
    // was compiled; the procedure it left out is not there to run.
    EXPECT_NE(book->GetConsole().Text().find(u"Expected ) : x = ( 1"), std::u16string::npos);
    EXPECT_EQ(Run("broken"), "! 95 Macro 'broken' not found.\n");
    EXPECT_EQ(Run("Module2.Broken"), "! 95 Macro 'Module2.Broken' not found.\n");
    EXPECT_EQ(Run("Gone"), "! 95 Macro 'Gone' not found.\n");
}

// A circle of constants is found again by the link after the project is
// reset, and after a module is compiled again: with the circle broken there
// the constants that named it take their values, and closed again it is
// reported again. A link of what has not changed leaves it as it was.
TEST_F(VbaClassInstance, EachLinkOfChangedCodeFindsItsCirclesOfConstants)
{
    LoadXml(BookXml("Public Const P = Q\n"
                    "Sub Main()\n"
                    "    Out.Log IsEmpty(P), IsEmpty(Q), P\n"
                    "End Sub\n",
                    "", "Public Const Q = R\nConst R = P\n"));
    const auto circles = [&] {
        const std::u16string console = book->GetConsole().Text();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = console.find(u"defined in terms of itself", at)) != std::u16string::npos; ++at)
            ++count;
        return count;
    };
    // Every module of the project, in its order, as the open links them.
    const auto relink = [&] {
        const auto& modules = book->GetProject().Modules();
        for (unsigned i = 0; i < modules.Count(); ++i)
            if (auto* module = Spreadsheet::Cast::To<VBE::CModuleImpl>(modules.Item(i).Get()))
                VBE::LinkModule(*module, book.Get());
    };
    // The open compiles the modules and links them (twice in this fixture).
    const std::size_t opened = circles();
    EXPECT_GE(opened, 1u);
    EXPECT_EQ(Run("Main"), "True True Empty\n");
    relink();
    EXPECT_EQ(circles(), opened);
    EXPECT_EQ(Run("Main"), "True True Empty\n");
    VBE::ResetProject(book->GetProject());
    relink();
    EXPECT_EQ(circles(), opened + 1);
    EXPECT_EQ(Run("Main"), "True True Empty\n");
    VBE::CModuleImpl* second = class_test_detail::ModuleNamed(*book, u"Module2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(VbCompiler::CompileModule(u"Public Const Q = R\nConst R = 5\n", *second, book.Get()).empty());
    relink();
    EXPECT_EQ(circles(), opened + 1);
    EXPECT_EQ(Run("Main"), "False False 5\n");
    EXPECT_TRUE(VbCompiler::CompileModule(u"Public Const Q = R\nConst R = P + 1\n", *second, book.Get()).empty());
    relink();
    EXPECT_EQ(circles(), opened + 2);
    EXPECT_EQ(Run("Main"), "True True Empty\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

namespace class_test_detail {

// Counter with typed property procedures and methods, Module2 with typed
// public variables and procedures; the row's code in Check and CheckT of
// Module1, o the instance.
std::string BindingBook(const std::string& check)
{
    return BookWithClass("Sub Main()\n"
                         "    Dim a As New Counter\n"
                         "    Out.Log Check(a), CheckT(a)\n"
                         "End Sub\n" +
                             check,
                         "Private m_n\n"
                         "Property Let N(ByVal v As Long)\n"
                         "    m_n = v\n"
                         "End Property\n"
                         "Property Get N()\n"
                         "    N = TypeName(m_n) & m_n\n"
                         "End Property\n"
                         "Property Set Held(ByVal v As Object)\n"
                         "    Set m_n = v\n"
                         "End Property\n"
                         "Property Get Kind()\n"
                         "    Kind = \"c\"\n"
                         "End Property\n"
                         "Public Function Twice(ByVal x As Double)\n"
                         "    Twice = TypeName(x) & x * 2\n"
                         "End Function\n"
                         "Friend Function Whole(ByVal x As Long)\n"
                         "    Whole = TypeName(x) & x\n"
                         "End Function\n",
                         "Public pn As Long, pd As Double, pa(2) As Long\n"
                         "Public Type Pair\n"
                         "    K As Long\n"
                         "End Type\n"
                         "Public pp As Pair\n"
                         "Function TakeD(ByVal x As Double)\n"
                         "    TakeD = TypeName(x) & x\n"
                         "End Function\n"
                         "Function TakeL(ByVal x As Long)\n"
                         "    TakeL = TypeName(x) & x\n"
                         "End Function\n"
                         "Function TakeS(ByVal s As String)\n"
                         "    TakeS = TypeName(s) & s\n"
                         "End Function\n"
                         "Function TakeB(ByVal b As Boolean)\n"
                         "    TakeB = TypeName(b) & b\n"
                         "End Function\n"
                         "Function RefL(x As Long)\n"
                         "    RefL = TypeName(x) & x\n"
                         "End Function\n"
                         "Static Function StatL(ByVal x As Long)\n"
                         "    StatL = TypeName(x) & x\n"
                         "End Function\n"
                         "Sub Discard(a, b)\n"
                         "End Sub\n"
                         "Function Keep(ByVal n As Long, ByVal s As String, m As Long)\n"
                         "    n = \"7\": a = TypeName(n) & n: n = 2.6: s = 5: m = 2.5\n"
                         "    Keep = a & \"|\" & n & \"|\" & TypeName(s) & s\n"
                         "End Function\n"
                         "Function KeepT(ByVal n As Long, ByVal s As String, m As Long)\n"
                         "T:\n"
                         "    n = \"7\": a = TypeName(n) & n: n = 2.6: s = 5: m = 2.5\n"
                         "    KeepT = a & \"|\" & n & \"|\" & TypeName(s) & s\n"
                         "End Function\n"
                         "Function MadeC()\n    MadeC = New Collection\nEnd Function\n"
                         "Function MadeCT()\nT:\n    MadeCT = New Collection\nEnd Function\n"
                         "Function MadeR()\n    MadeR = Sheet1.Range(\"A1\")\nEnd Function\n"
                         "Function MadeRT()\nT:\n    MadeRT = Sheet1.Range(\"A1\")\nEnd Function\n"
                         "Function MadeS()\n    MadeS = Sheet1\nEnd Function\n"
                         "Function MadeST()\nT:\n    MadeST = Sheet1\nEnd Function\n"
                         "Function LongAnd(ByVal x As Long, y)\n"
                         "    LongAnd = TypeName(x) & x & y\n"
                         "End Function\n"
                         "Function Restate(x)\n"
                         "    x = \"5\" & x: Restate = \"|\"\n"
                         "End Function\n"
                         "Function Guarded(ByVal x As Long)\n"
                         "    On Error GoTo H\n"
                         "    Error 7\n"
                         "    Exit Function\n"
                         "H:\n"
                         "    Guarded = \"h\" & Err.Number & x\n"
                         "End Function\n");
}

} // namespace class_test_detail

// An argument given to a parameter declared of a value type is converted
// as a store into a variable of that type converts it, on every way a
// procedure is called (a call, a Property Let from outside, a class's
// method and Friend procedure, through the module's name, a Static one),
// with the store's error when it cannot be; a variable of the caller passed
// by reference holding a value of the parameter's type stays linked. Each
// row runs flat (Check) and on the tree (CheckT).
TEST_F(VbaClassInstance, ArgumentsTakeTheTypeOfTheirParameters)
{
    const class_test_detail::TypedMemberRow cases[] = {
        {false, "o.N = \"5\": a = o.N: o.N = 2.6: @ = a & \"|\" & o.N", "Number5|Number3 Number5|Number3"},
        {false,
         "@ = TakeD(\"2.5\") & \"|\" & TakeL(\"7\") & \"|\" & TakeL(2.6) & \"|\" & TakeS(12) & \"|\" & "
         "TakeB(\"yes\")",
         "Number2.5|Number7|Number3|String12|BooleanTrue Number2.5|Number7|Number3|String12|BooleanTrue"},
        {false, "Dim i As Integer: i = 3: @ = TakeD(i) & TakeS(i) & RefL(\"4\") & TakeL(\"&H10\")",
         "Number3String3Number4Number16 Number3String3Number4Number16"},
        {false, "@ = o.Twice(\"2\") & \"|\" & o.Whole(\"3\") & \"|\" & StatL(\"8\") & \"|\" & Module2.TakeL(\"9\")",
         "Number4|Number3|Number8|Number9 Number4|Number3|Number8|Number9"},
        {false, "Sheet1.Range(\"A1\").Value = \"4\": @ = TakeD(Sheet1.Range(\"A1\")) & TakeS(True)",
         "Number4StringTrue Number4StringTrue"},
        // Computed values, a text through an operator, a variable whose
        // value is taken once a later argument has run, and an Empty given,
        // which a Long stores as 0.
        {false, "k = 3: s = \"2\": @ = TakeL(k * 1.5) & TakeS(k + 1) & TakeL(k - 0.5) & TakeL(s + 0.5)",
         "Number4String4Number2Number2 Number4String4Number2Number2"},
        {false, "v = \"7\": @ = LongAnd(v, TakeS(1)) & LongAnd(v, \"x\") & \"|\" & TakeL(e) & TakeD(v)",
         "Number7String1Number7x|Number0Number7 Number7String1Number7x|Number0Number7"},
        // A ByVal parameter takes the variable's value once a later
        // argument has changed it, and converts that.
        {false, "v = 7: @ = LongAnd(v, Restate(v)) & v", "Number57|57 Number57|57"},
        // An Empty given to a class's Property Let and methods by value,
        // through the instance, converts as it does for a module's.
        {false, "o.N = e: @ = o.N & o.Whole(e) & o.Twice(e)", "Number0Number0Number0 Number0Number0Number0"},
        // ByRef keeps the caller's variable while it holds a value of the
        // parameter's type; another is passed as a converted copy.
        {false, "Dim d As Double: d = 2.5: v = \"6\": @ = RefL(d) & RefL(v) & TypeName(v)",
         "Number2Number6String Number2Number6String"},
        // A text that is no number is refused before the body runs.
        {false, "On Error Resume Next: x = TakeL(\"abc\"): @ = Err.Number & Err.Description & \"|\" & IsEmpty(x)",
         "95Type mismatch|True 95Type mismatch|True"},
        {false, "On Error Resume Next: o.N = \"abc\": @ = Err.Number & Err.Description & \"|\" & o.N",
         "95Type mismatch|Empty 95Type mismatch|Empty"},
        {false, "On Error Resume Next: x = o.Whole(\"abc\"): @ = Err.Number & \"|\" & IsEmpty(x)", "95|True 95|True"},
        {false, "On Error GoTo H: TakeL \"abc\": @ = \"no\": Exit Function\nH:\n @ = Err.Number & Err.Description",
         "95Type mismatch 95Type mismatch"},
        // A parameter of a value type is a variable of that type: the
        // body's own stores into it convert, on the flat form and the tree;
        // by reference they reach the caller's variable converted.
        {false, "Dim w As Long, w2 As Long: v = 1: @ = Keep(1, \"a\", w) & \"|\" & KeepT(1, \"a\", w2) & \"|\" & "
                "w & w2 & \"|\" & KeepT(1, \"a\", v) & TypeName(v) & v",
         "Number7|3|String5|Number7|3|String5|22|Number7|3|String5Number2 "
         "Number7|3|String5|Number7|3|String5|22|Number7|3|String5Number2"},
    };
    for (const auto& row : cases) {
        LoadXml(class_test_detail::BindingBook(class_test_detail::CheckFunctions(row.body, "o")));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// Stores and statements beside argument binding: a store through a
// module's name into its variable is refused as a read of it is (never
// dropped); Set of a number into a Double is refused as into a Long; With
// and For Each take an instance New makes; an error an argument raised
// under Resume Next is what Err holds after the call.
TEST_F(VbaClassInstance, QualifiedStoresSetNewBlocksAndArgumentErrors)
{
    const class_test_detail::TypedMemberRow cases[] = {
        {false, "On Error Resume Next: Module2.pn = 5: a = Err.Number & Err.Description: Err.Clear: "
                "With Module2: .pn = 6: End With: @ = a & \"|\" & Err.Number & \"|\" & pn",
         "95Member 'PN' not found.|95|0 95Member 'PN' not found.|95|0"},
        {false, "On Error Resume Next: Module2.pa(1) = 7: @ = Err.Number & pa(1)", "950 950"},
        {false, "pn = 4: Module2.pp.K = 1: @ = pn", "! 95 Member 'PP' not found."},
        {false, "Dim v As Double, w As Long, d(1) As Double: On Error Resume Next: Set v = 5: a = Err.Number: "
                "Err.Clear: Set w = 5: a = a & Err.Number: Err.Clear: Set d(1) = 5: a = a & Err.Number & v & w & d(1): "
                "Err.Clear: Set pd = 2: @ = a & Err.Number & pd",
         "959595000950 959595000950"},
        {false, "With New Counter: .N = \"4\": @ = .N: End With", "Number4 Number4"},
        {false, "n = 0: For Each x In New Collection: n = n + 1: Next: With New Collection: .Add 1: .Add 2: "
                "@ = n & .Count: End With",
         "02 02"},
        {false, "On Error Resume Next: x = TakeL(1 / 0): @ = Err.Number & Err.Description & x",
         "95Division by zeroNumber0 95Division by zeroNumber0"},
        {false, "On Error Resume Next: Discard 1 / 0, 2: @ = Err.Number & Err.Description",
         "95Division by zero 95Division by zero"},
        {false, "On Error Resume Next: x = o.Twice(1 / 0): @ = Err.Number & Err.Description & x",
         "95Division by zeroNumber0 95Division by zeroNumber0"},
        // An error of the arguments after one from before the call is kept.
        {false, "On Error Resume Next: y = 1 / 0: x = TakeL(1 / 0): @ = Err.Number & Err.Description & x",
         "95Division by zeroNumber0 95Division by zeroNumber0"},
        // An error before the call is still cleared by its return.
        {false, "On Error Resume Next: y = 1 / 0: x = TakeL(2): a = Err.Number: y = 1 / 0: x = o.Twice(2): "
                "@ = a & Err.Number",
         "00 00"},
        // The callee's handler sees its own error, not its argument's; the
        // argument's comes back after the call, one from before the call
        // does not.
        {false, "On Error Resume Next: x = Guarded(1 / 0): a = Err.Number & x: Err.Clear: y = 1 / 0: "
                "x = Guarded(3): @ = a & \"|\" & Err.Number & x",
         "95h70|0h73 95h70|0h73"},
        // So does one a property's value or a call through a module's name
        // raised: the Property Let, or the procedure, clears Err as it
        // starts and returns.
        {false, "On Error Resume Next: o.N = 1 / 0: a = Err.Number & Err.Description & o.N: Err.Clear: "
                "With o: .N = 2 / 0: End With: a = a & \"|\" & Err.Number: Err.Clear: x = Module2.TakeL(1 / 0): "
                "@ = a & \"|\" & Err.Number & Err.Description & x",
         "95Division by zeroNumber0|95|95Division by zeroNumber0 95Division by zeroNumber0|95|95Division by zeroNumber0"},
        {false, "On Error Resume Next: y = 1 / 0: o.N = 2: a = Err.Number: y = 1 / 0: x = Module2.TakeL(2): "
                "@ = a & Err.Number & x",
         "00Number2 00Number2"},
    };
    for (const auto& row : cases) {
        LoadXml(class_test_detail::BindingBook(class_test_detail::CheckFunctions(row.body, "o")));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// A store into a member an object does not have is ignored, as the object
// model has it (books set members this program has not, a status bar text,
// and go on): on a sheet, a book, the application, a range, a Collection and
// a class instance (a property it only reads included). The members each
// has still take their stores.
TEST_F(VbaClassInstance, StoresIntoMembersAnObjectHasNotAreIgnored)
{
    const class_test_detail::TypedMemberRow cases[] = {
        {false, "On Error Resume Next: Sheet1.NoSuch = 1: a = Err.Number & Err.Description: Err.Clear: "
                "ActiveWorkbook.Misspelt = 2: a = a & \"|\" & Err.Description: Err.Clear: Application.Nope = 3: "
                "a = a & \"|\" & Err.Description: Err.Clear: Sheet1.Range(\"A1\").Valu = 4: "
                "@ = a & \"|\" & Err.Description & IsEmpty(Sheet1.Range(\"A1\").Value)",
         "0|||True 0|||True"},
        {false, "On Error Resume Next: o.Missing = 5: a = Err.Number & Err.Description: Err.Clear: o.Kind = 1: "
                "a = a & \"|\" & Err.Number: Err.Clear: o.Twice = 2: a = a & \"|\" & Err.Number & o.Kind: Err.Clear: "
                "Dim c As New Collection: c.Count = 3: @ = a & \"|\" & Err.Number & c.Count",
         "0|0|0c|00 0|0|0c|00"},
        {false, "Sheet1.NoSuch = 1: @ = 1", "1 1"},
        // An object given to a function's result without Set: the value of
        // its default member where it has one that reads (a Range's Value),
        // else the object itself, as into any Variant; alike on the flat
        // form and the tree. Given so to a variable that already holds an
        // object, it is a store into that object's default member, which a
        // Collection (Item takes an index) does not take.
        {false, "Sheet1.Range(\"A1\").Value = 4: @ = TypeName(MadeC()) & TypeName(MadeCT()) & TypeName(MadeR()) & "
                "MadeRT() & TypeName(MadeS()) & TypeName(MadeST())",
         "ObjectObjectNumber4WorksheetWorksheet ObjectObjectNumber4WorksheetWorksheet"},
        {false, "On Error Resume Next: Set x = New Collection: x = MadeC(): @ = Err.Number & Err.Description & x.Count",
         "00 00"},
        {false, "Sheet1.Range(\"A1\").Value = 4: Sheet1.Visible = True: Sheet1.Name = \"Sheet1\": "
                "ActiveWorkbook.Saved = True: Application.DisplayAlerts = True: o.N = 3: a = o.N: Set o.Held = Sheet1: "
                "Set o.Held = Nothing: "
                "@ = Sheet1.Range(\"A1\").Value & a & ActiveWorkbook.Saved",
         "4Number3True 4Number3True"},
        // Every member these objects write still takes its store: a range's
        // values, formula, row hiding and fill, a page setup, a sheet's
        // scroll area and selection, a defined name.
        {false, "Set r = Sheet1.Range(\"B2\"): r.Value2 = 1: r.Text = 2: r.Formula = \"=1+2\": "
                "Sheet1.Range(\"C3\").Value = 5: Sheet1.Rows(9).Hidden = True: r.Interior.Color = 255: "
                "r.Interior.ColorIndex = 3: Sheet1.PageSetup.Zoom = 80: Sheet1.PageSetup.FitToPage = False: "
                "Sheet1.PageSetup.PrintArea = \"A1:B2\": Sheet1.ScrollArea = \"A1:C3\": Sheet1.EnableSelection = 0: "
                "k = Sheet1.Range(\"Z1\").Value + 1: Sheet1.Range(\"Z1\").Value = k: ActiveWorkbook.Names.Add \"nm\" & k, \"=1\": "
                "ActiveWorkbook.Names(\"nm\" & k).Value = \"=2\": ActiveWorkbook.Names(\"nm\" & k).Visible = True: "
                "@ = r.Value & Sheet1.PageSetup.Zoom & Sheet1.ScrollArea",
         "380A1:C3 380A1:C3"},
    };
    for (const auto& row : cases) {
        LoadXml(class_test_detail::BindingBook(class_test_detail::CheckFunctions(row.body, "o")));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// For Each over a Collection of instances, each row run on the flat form
// (Check) and on the tree (CheckT): members read as variables, through a
// Property Get, stored through a Property Let and by a method; Exit For;
// nested loops over one collection; the item just visited removed, one
// not visited yet removed and another added, one put before the item, the outer loop's item removed
// by the inner loop; errors raised in the body, taken by GoTo and by Resume Next; a Variant
// control variable and a collection's default member; control variables
// declared as a class, as Object and as a value type meeting an object of
// another class.
TEST_F(VbaClassInstance, ForEachOverInstancesGoesAlikeOnBothForms)
{
    const std::string setup = "Dim c As New Collection, o As Counter, p As Counter\n"
                              "    For i = 1 To 4: Set o = New Counter: o.X = i: c.Add o, \"k\" & i: Next\n    ";
    const struct {
        const char* body;
        const char* logged;
    } rows[] = {
        {"For Each o In c: r = r & o.X & o.Twice & \",\": Next: @ = r", "12,24,36,48,"},
        {"For Each o In c: o.Twice = o.X * 4: Next: For Each o In c: r = r & o.X: Next: @ = r", "2468"},
        {"For Each o In c: r = r & o.Bump: Next: For Each o In c: r = r & o.X: Next: @ = r", "23452345"},
        {"For Each o In c\nIf o.X = 3 Then Exit For\nr = r & o.X\nNext\n@ = r & o.X", "123"},
        {"For Each o In c\nFor Each p In c\nIf p.X > o.X Then Exit For\nr = r & p.X\nNext\nr = r & \"|\"\nNext\n@ = r",
         "1|12|123|1234|"},
        {"For Each o In c: c.Remove \"k\" & o.X: r = r & o.X & c.Count & \",\": Next: @ = r & c.Count",
         "13,22,31,40,0"},
        {"For Each o In c\nr = r & o.X\nIf o.X = 2 Then c.Remove \"k3\": Set p = New Counter: p.X = 9: c.Add p\nNext\n"
         "@ = r & c.Count",
         "12494"},
        {"For Each o In c\nr = r & o.X\nIf o.X = 2 Then Set p = New Counter: p.X = 7: c.Add p, Before:=1\nNext\n"
         "@ = r & c(1).X",
         "12347"},
        {"For Each o In c\nFor Each p In c\nIf o.X = 1 And p.X = 2 Then c.Remove \"k1\"\nNext\nr = r & o.X\nNext\n"
         "@ = r & c.Count",
         "12343"},
        {"On Error GoTo h\nFor Each o In c: r = r & 10 / (o.X - 2) & \",\": Next\n@ = r\nExit Function\n"
         "h:\n@ = r & \"e\" & Err.Number",
         "-10,e95"},
        {"On Error Resume Next\nFor Each o In c: r = r & 10 / (o.X - 2) & \",\": Next\n@ = r & Err.Number",
         "-10,0,10,5,95"},
        {"For Each v In c: r = r & v.X: Next: Set d = New Collection: d.Add c: d.Add c\n"
         "For Each v In d: r = r & v(2).X & v.Count: Next: @ = r",
         "12342424"},
        // An item of another type refused: the variable keeps the item
        // before it. One declared As Object takes any object; one of a
        // value type none.
        {"c.Add New Collection, Before:=3: On Error Resume Next\nFor Each o In c: r = r & o.X: Next\n"
         "@ = r & Err.Number & o.X",
         "12952"},
        {"Dim w As Object: c.Add New Collection, Before:=3\nFor Each w In c: r = r & \"+\": Next\n@ = r & Err.Number",
         "+++++0"},
        {"Dim n As Long: On Error Resume Next\nFor Each n In c: r = r & \"in\": Next\n@ = r & Err.Number & n", "950"},
    };
    const std::string classCode = "Public X As Long\n"
                                  "Property Get Twice()\n"
                                  "    Twice = X * 2\n"
                                  "End Property\n"
                                  "Property Let Twice(v)\n"
                                  "    X = v / 2\n"
                                  "End Property\n"
                                  "Public Function Bump()\n"
                                  "    X = X + 1\n"
                                  "    Bump = X\n"
                                  "End Function\n";
    for (const auto& row : rows) {
        LoadXml(class_test_detail::BookWithClass(
            "Sub Main()\n    Out.Log Check(0), CheckT(0)\nEnd Sub\n" +
                class_test_detail::CheckFunctions(setup + row.body, "z"),
            classCode));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + " " + row.logged + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// One member read site (v.X) meeting instances of three classes in turn,
// alike on both forms: Counter's X and Other's X are member variables in
// different places (Other's W comes first), Getter's X a Property Get. What
// the site keeps of one class never reads another's member.
TEST_F(VbaClassInstance, MemberReadSiteMeetingInstancesOfOtherClasses)
{
    const std::string setup = "Dim c As New Collection, o As New Counter, q As New Other, g As New Getter\n"
                              "    o.X = 1: q.W = 50: c.Add o: c.Add q: c.Add g: c.Add o: c.Add q\n    ";
    const struct {
        const char* body;
        const char* logged;
    } rows[] = {
        {"q.X = 2\nFor Each v In c: r = r & v.X & \",\": s = s + v.X: Next: @ = r & s", "1,2,30,1,2,36"},
        {"q.X = \"b\"\nFor Each v In c: r = r & v.X & \",\": Next: @ = r", "1,b,30,1,b,"},
        {"q.X = 2\nFor i = 1 To 3: Set v = c(i): r = r & (v.X + 1): Next: @ = r", "2331"},
    };
    const std::string otherClasses =
        "<ObjectModule name=\"Other\"><Code>" +
        class_test_detail::XmlText("Public W As Double\nPublic X As Variant\n") +
        "</Code></ObjectModule><ObjectModule name=\"Getter\"><Code>" +
        class_test_detail::XmlText("Public Y As Long\nProperty Get X()\n    X = 30\nEnd Property\n") +
        "</Code></ObjectModule>";
    for (const auto& row : rows) {
        LoadXml(class_test_detail::BookWithClass(
            "Sub Main()\n    Out.Log Check(0), CheckT(0)\nEnd Sub\n" +
                class_test_detail::CheckFunctions(setup + row.body, "z"),
            "Public X As Long\n", "", otherClasses));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + " " + row.logged + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

// For Each over a Collection changed while it runs, alike on both forms:
// the collection let go inside its own loop, an item's Class_Terminate
// (run by a Remove in the loop) removing another item, the item just
// visited and the one after it removed and the first put back at the end,
// an error leaving nested loops for a handler that then removes items, an
// inner loop removing the first item on every pass, and every item removed
// at once.
TEST_F(VbaClassInstance, ForEachOverACollectionChangedByItsOwnItems)
{
    const std::string setup = "Dim c As New Collection, o As Counter, p As Counter\n"
                              "    For i = 1 To 4: Set o = New Counter: o.X = i: c.Add o, \"k\" & i: Next\n"
                              "    Set p = New Counter: p.X = 200: c.Add p, \"big\": Set p = Nothing: Set g = c: tlog = \"\"\n"
                              "    armed = True\n    ";
    const struct {
        const char* body;
        const char* logged;
    } rows[] = {
        {"For Each o In c: Set c = Nothing: Set g = Nothing: r = r & o.X: Next: @ = r & (c Is Nothing) & tlog",
         "1234200Truet1t2t3t4"},
        {"For Each o In c\nIf o.X = 2 Then c.Remove \"big\"\nr = r & o.X & c.Count & \",\"\nNext\n@ = r & tlog",
         "15,23,33,43,t200t1"},
        {"For Each o In c\nr = r & o.X\nIf r = \"12\" Then c.Remove \"k2\": c.Remove \"k3\": c.Add o, \"k2\"\nNext\n"
         "@ = r & c.Count & tlog",
         "12420024t3"},
        {"On Error GoTo h\nFor Each o In c\nFor Each p In c\nx = 1 / (p.X - 3)\nNext\nNext\nh:\nc.Remove 1\nc.Remove 1\n"
         "For Each o In c: r = r & o.X: Next\n@ = r & tlog",
         "34200t2t1"},
        {"For Each o In c\nr = r & o.X\nFor Each p In c\nIf p.X = o.X Then c.Remove 1\nNext\nNext\n@ = r & c.Count & tlog",
         "12342000t1t2t3t4"},
        {"For Each o In c\nr = r & o.X\nDo While c.Count > 0: c.Remove 1: Loop\nNext\n@ = r & c.Count & tlog", "10t2t3t4t200"},
    };
    const std::string classCode = "Public X As Long\n"
                                  "Private Sub Class_Terminate()\n"
                                  "    tlog = tlog & \"t\" & X\n"
                                  "    If armed And X > 100 Then\n"
                                  "        If g.Count > 0 Then g.Remove 1\n"
                                  "    End If\n"
                                  "End Sub\n";
    for (const auto& row : rows) {
        LoadXml(class_test_detail::BookWithClass(
            "Public g As Collection, tlog As String, armed As Boolean\nSub Main()\n    Out.Log Check(0), CheckT(0)\n"
            "End Sub\n" +
                class_test_detail::CheckFunctions(setup + row.body + "\narmed = False: Set g = Nothing", "z"),
            classCode));
        EXPECT_EQ(Run("Main"), std::string(row.logged) + " " + row.logged + "\n") << row.body;
        VBE::ResetProject(book->GetProject());
    }
}

} // namespace VbaObjectsTest
