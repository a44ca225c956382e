// The VBA interpreter on small programs (a numeric loop, string building,
// appends of computed pieces, calls of a one-line Function, calls of a Sub
// changing its ByRef arguments, recursive calls, a keyed Collection, For Each
// over class instances reading a member variable, a Sub given an array ByRef,
// a recursive text function, a Select Case, InStr/Replace/Mid), each anchored in the same
// run by the same program in CPython, timed inside the interpreter and
// reported as manual time. Other call patterns (five
// parameters, a class's method through a typed and a Variant variable, an
// Optional parameter, a class's Function and Property Get of no arguments
// in For Each) and append shapes run without a twin, for builds
// compared side by side. The loop and the calls run once
// more with a stop-key check installed the way the program installs its own.

#include "vba/Compiler.h"
#include "vba/Engine.h"
#include "vba/objects/ModuleObjects.h"
#include "vba/objects/ObjectHost.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Project.h"
#include "model/vba/VbaError.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace vba_bench_detail {

class CBenchModule : public Spreadsheet::Vba::CodeModule, public VBE::CModuleImpl {
public:
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<const VBE::CModuleImpl*>(this);
        return CodeModule::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<VBE::CModuleImpl*>(this);
        return CodeModule::Cast(typeId);
    }
    std::u16string ModuleName() const override { return Name(); }
};

// One book holding the program as Module1, and a class (Halver unless named)
// when given, compiled and linked.
class CBenchBook {
public:
    explicit CBenchBook(const std::string& source, const char* classSource = nullptr,
                        const char16_t* className = u"Halver")
        : application(Spreadsheet::SharedPtr<Spreadsheet::Application>::Adopt(new Spreadsheet::Application)),
          book(Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book))
    {
        Spreadsheet::Application::SetInstance(application.Get());
        VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
        // New Collection comes from the object model's host.
        VBE::CEngine::Instance().SetHost(&VBE::ObjectHost());
        application->GetBooks().Insert(book);
        auto* module = new CBenchModule;
        module->SetName(u"Module1");
        book->GetProject().Modules().Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(module));
        VBE::CObjectModule* halver = nullptr;
        if (classSource) {
            halver = new VBE::CObjectModule;
            halver->SetName(className);
            book->GetProject().Modules().Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(halver));
            VbCompiler::CompileModule(Utils::DecodeUtf8(classSource), *halver, book.Get());
        }
        VbCompiler::CompileModule(Utils::DecodeUtf8(source), *module, book.Get());
        if (halver)
            VBE::LinkModule(*halver, book.Get());
        VBE::LinkModule(*module, book.Get());
        procedure = VBE::CEngine::Instance().FindProcedure(book.Get(), u"Main");
    }
    ~CBenchBook()
    {
        VBE::CEngine::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }
    _st_variant Run()
    {
        _st_variant result;
        if (procedure)
            VBE::CEngine::Instance().CallProcedureWithValues(*procedure, book.Get(), {}, result);
        return result;
    }

    Spreadsheet::SharedPtr<Spreadsheet::Application> application;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    VBE::Nodes::CFunction* procedure = nullptr;
};

// A class whose method the call patterns below call through an instance.
const char* const HalverClass = "Public Function Half(x)\nHalf = x * 0.5\nEnd Function\n";

// The engine asks a stop-key check every 50 ms of running code, paced by its
// own thread; the watched runs install one as the program does (it reads the
// clock and never stops the code here).
void RunVbaProgram(benchmark::State& state, const char* source, double expected, bool watched,
                   const char* classSource = nullptr, const char16_t* className = u"Halver")
{
    CBenchBook book(source, classSource, className);
    std::chrono::steady_clock::time_point last;
    if (watched)
        VBE::CEngine::Instance().SetInterruptCheck([&last] {
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(100))
                last = now;
            return false;
        });
    for (auto _ : state) {
        _st_variant result;
        try {
            result = book.Run();
        } catch (const Spreadsheet::Vba::Error& error) {
            state.SkipWithError(Utils::EncodeUtf8(error.message).c_str());
            break;
        }
        // A text result is checked by its length.
        const double value = result.IsString() ? static_cast<double>(result.GetString().size()) : result.ToDouble();
        if (value != expected) {
            state.SkipWithError("wrong result");
            break;
        }
    }
    VBE::CEngine::Instance().SetInterruptCheck(nullptr);
}

void RunVba(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, source, expected, false);
}

void RunVbaWatched(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, source, expected, true);
}

// Module1's Main beside the class Halver.
void RunVbaWithClass(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, source, expected, false, HalverClass);
}

// The program prints the seconds it took; the process start is not timed.
void RunPython(benchmark::State& state, const char* program)
{
    const std::string command = std::string("python3 -c '") + program + "' 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("python3 not available");
            return;
        }
        double seconds = -1;
        const int read = std::fscanf(pipe, "%lf", &seconds);
        pclose(pipe);
        if (read != 1 || seconds < 0) {
            state.SkipWithError("python3 did not run the program");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

const char* const NumericVba = "Function Main()\nDim i As Long, s As Double\nFor i = 1 To 10000000\n"
                               "s = s + i * 0.5\nNext\nMain = s\nEnd Function\n";
const char* const NumericPython = "import time\nt = time.perf_counter()\ns = 0.0\nfor i in range(1, 10000001):\n"
                                  "    s = s + i * 0.5\nassert s == 25000002500000\nprint(time.perf_counter() - t)\n";
const char* const TextVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 10000\n"
                            "s = s & \"abc\"\nNext\nMain = s\nEnd Function\n";
const char* const TextPython = "import time\nt = time.perf_counter()\ns = \"\"\nfor i in range(1, 10001):\n"
                               "    s = s + \"abc\"\nassert len(s) == 30000\nprint(time.perf_counter() - t)\n";
const char* const FibVba = "Function Main()\nMain = Fib(25)\nEnd Function\n"
                           "Function Fib(n)\nIf n < 2 Then\nFib = n\nElse\nFib = Fib(n - 1) + Fib(n - 2)\nEnd If\n"
                           "End Function\n";
const char* const FibPython = "import time\ndef fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
                              "t = time.perf_counter()\nassert fib(25) == 75025\nprint(time.perf_counter() - t)\n";

const char* const Fib27Vba = "Function Main()\nMain = Fib(27)\nEnd Function\n"
                             "Function Fib(n)\nIf n < 2 Then\nFib = n\nElse\nFib = Fib(n - 1) + Fib(n - 2)\nEnd If\n"
                             "End Function\n";
const char* const Fib27Python = "import time\ndef fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
                                "t = time.perf_counter()\nassert fib(27) == 196418\nprint(time.perf_counter() - t)\n";

// A million calls of a one-line Function, its argument a loop variable
// passed by reference.
const char* const CallsVba = "Function Main()\nDim i As Long, s As Double\nFor i = 1 To 1000000\n"
                             "s = s + Half(i)\nNext\nMain = s\nEnd Function\n"
                             "Function Half(x)\nHalf = x * 0.5\nEnd Function\n";
const char* const CallsPython = "import time\ndef half(x):\n    return x * 0.5\ndef run():\n    s = 0.0\n"
                                "    for i in range(1, 1000001):\n        s = s + half(i)\n    return s\n"
                                "t = time.perf_counter()\nassert run() == 250000250000\nprint(time.perf_counter() - t)\n";

// A hundred thousand appends of a computed piece to a text variable.
const char* const AppendChr100kVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 100000\n"
                                     "s = s & Chr(65 + i Mod 26)\nNext\nMain = s\nEnd Function\n";
const char* const AppendChr100kPython = "import time\ndef build():\n    s = \"\"\n    for i in range(1, 100001):\n"
                                        "        s = s + chr(65 + i % 26)\n    return s\nt = time.perf_counter()\n"
                                        "assert len(build()) == 100000\nprint(time.perf_counter() - t)\n";

// A million appends of a computed piece to a text variable.
const char* const AppendChrVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 1000000\n"
                                 "s = s & Chr(65 + i Mod 26)\nNext\nMain = s\nEnd Function\n";
// In a function: CPython grows a local text in place, not a module's.
const char* const AppendChrPython = "import time\ndef build():\n    s = \"\"\n    for i in range(1, 1000001):\n"
                                    "        s = s + chr(65 + i % 26)\n    return s\nt = time.perf_counter()\n"
                                    "assert len(build()) == 1000000\nprint(time.perf_counter() - t)\n";
const char* const AppendMidVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 1000000\n"
                                 "s = s & Mid(\"abcdefghij\", 1 + i Mod 10, 1)\nNext\nMain = s\nEnd Function\n";
const char* const AppendMidPython = "import time\ndef build():\n    s = \"\"\n    for i in range(1, 1000001):\n"
                                    "        s = s + \"abcdefghij\"[i % 10:i % 10 + 1]\n    return s\n"
                                    "t = time.perf_counter()\nassert len(build()) == 1000000\n"
                                    "print(time.perf_counter() - t)\n";
// CStr(i) of 1 to 1,000,000: 5,888,896 characters.
const char* const AppendCStrVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 1000000\n"
                                  "s = s & CStr(i)\nNext\nMain = s\nEnd Function\n";
const char* const AppendCStrPython = "import time\ndef build():\n    s = \"\"\n    for i in range(1, 1000001):\n"
                                     "        s = s + str(i)\n    return s\nt = time.perf_counter()\n"
                                     "assert len(build()) == 5888896\nprint(time.perf_counter() - t)\n";

// A million calls of a Sub that changes the four variables it is given by
// reference.
const char* const ByRefSubVba =
    "Function Main()\nDim i As Long, a As Double, b As Double, c As Double, d As Double\nFor i = 1 To 1000000\n"
    "Shift a, b, c, d\nNext\nMain = a + b + c + d\nEnd Function\n"
    "Sub Shift(w, x, y, z)\nw = w + 1\nx = x + 2\ny = y + 3\nz = z + 4\nEnd Sub\n";
const char* const ByRefSubPython =
    "import time\ndef shift(v):\n    v[0] = v[0] + 1\n    v[1] = v[1] + 2\n    v[2] = v[2] + 3\n"
    "    v[3] = v[3] + 4\ndef run():\n    v = [0.0, 0.0, 0.0, 0.0]\n    for i in range(1, 1000001):\n"
    "        shift(v)\n    return sum(v)\nt = time.perf_counter()\nassert run() == 10000000\n"
    "print(time.perf_counter() - t)\n";

// 100,000 keyed items added, then read by position and by key.
const char* const CollectionVba =
    "Function Main()\nDim c As New Collection, i As Long, s As Double\nFor i = 1 To 100000\n"
    "c.Add i, \"k\" & i\nNext\nFor i = 1 To 100000\ns = s + c(i)\nNext\nFor i = 1 To 100000\n"
    "s = s + c(\"k\" & i)\nNext\nMain = s\nEnd Function\n";
const char* const CollectionPython =
    "import time\nt = time.perf_counter()\nd = {}\nfor i in range(1, 100001):\n    d[\"k\" + str(i)] = i\n"
    "values = list(d.values())\ns = 0.0\nfor i in range(1, 100001):\n    s = s + values[i - 1]\n"
    "for i in range(1, 100001):\n    s = s + d[\"k\" + str(i)]\nassert s == 10000100000\n"
    "print(time.perf_counter() - t)\n";

// Other call patterns, a million calls each: a Sub of five parameters by
// value and by reference, a method of a class instance, the same method
// through a Variant holding the instance; and a recursive Function with an
// Optional parameter, given and left out.
const char* const FiveParametersVba =
    "Function Main()\nDim i As Long, a As Double, b As Double\nFor i = 1 To 1000000\n"
    "Five i, a, 2, b, 0.5\nNext\nMain = a + b\nEnd Function\n"
    "Sub Five(ByVal v As Long, ByRef w As Double, ByVal x, y, ByVal z As Double)\nw = w + x\ny = y + z\nEnd Sub\n";
const char* const FiveParametersPython =
    "import time\ndef five(v, w, x, y, z):\n    w[0] = w[0] + x\n    y[0] = y[0] + z\ndef run():\n"
    "    a = [0.0]\n    b = [0.0]\n    for i in range(1, 1000001):\n        five(i, a, 2, b, 0.5)\n"
    "    return a[0] + b[0]\nt = time.perf_counter()\nassert run() == 2500000\nprint(time.perf_counter() - t)\n";
const char* const ClassMethodVba = "Function Main()\nDim o As Halver, i As Long, s As Double\nSet o = New Halver\n"
                                   "For i = 1 To 1000000\ns = s + o.Half(i)\nNext\nMain = s\nEnd Function\n";
const char* const VariantObjectVba = "Function Main()\nDim o, i As Long, s As Double\nSet o = New Halver\n"
                                     "For i = 1 To 1000000\ns = s + o.Half(i)\nNext\nMain = s\nEnd Function\n";
const char* const ClassMethodPython =
    "import time\nclass Halver:\n    def half(self, x):\n        return x * 0.5\ndef run():\n    o = Halver()\n"
    "    s = 0.0\n    for i in range(1, 1000001):\n        s = s + o.half(i)\n    return s\n"
    "t = time.perf_counter()\nassert run() == 250000250000\nprint(time.perf_counter() - t)\n";
// For Each over a Collection of 1,000 instances of a class Item, 1,000
// passes reading a member variable of each.
const char* const ItemClass = "Public V As Double\n";
const char* const ForEachObjectsVba =
    "Function Main()\nDim c As New Collection, o As Item, k As Long, p As Long, s As Double\n"
    "For k = 1 To 1000\nSet o = New Item\no.V = k * 0.5\nc.Add o\nNext\n"
    "For p = 1 To 1000\nFor Each o In c\ns = s + o.V\nNext\nNext\nMain = s\nEnd Function\n";
const char* const ForEachObjectsPython =
    "import time\nclass Item:\n    def __init__(self):\n        self.v = 0.0\ndef run():\n"
    "    c = []\n    for k in range(1, 1001):\n        o = Item()\n        o.v = k * 0.5\n"
    "        c.append(o)\n    s = 0.0\n    for p in range(1000):\n        for o in c:\n"
    "            s = s + o.v\n    return s\n"
    "t = time.perf_counter()\nassert run() == 250250000\nprint(time.perf_counter() - t)\n";

// Stores into an instance's typed member variable and into a Type value's
// element, 200,000 each: every one converts to the declared type.
const char* const MemberStoresVba =
    "Private Type Pair\nK As Double\nEnd Type\n"
    "Function Main()\nDim o As New Item, p As Pair, i As Long\nFor i = 1 To 200000\no.V = i * 0.5\n"
    "p.K = o.V\nNext\nMain = o.V + p.K\nEnd Function\n";

void RunVbaWithItem(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, source, expected, false, ItemClass, u"Item");
}

// For Each over the same objects calling a Function and a Property Get of
// no arguments: member calls that take the full route each time.
const char* const ItemMethodsClass = "Public V As Double\nFunction Twice()\nTwice = V * 2\nEnd Function\n"
                                     "Property Get Half()\nHalf = V * 0.5\nEnd Property\n";
const char* const ForEachMethodsVba =
    "Function Main()\nDim c As New Collection, o As Item, k As Long, p As Long, s As Double\n"
    "For k = 1 To 1000\nSet o = New Item\no.V = k\nc.Add o\nNext\n"
    "For p = 1 To 100\nFor Each o In c\ns = s + o.Twice + o.Half\nNext\nNext\nMain = s\nEnd Function\n";

const char* const OptionalFibVba = "Function Main()\nMain = Fib(25)\nEnd Function\n"
                                   "Function Fib(n, Optional k = 1)\nIf n < 2 Then\nFib = n * k\nElse\n"
                                   "Fib = Fib(n - 1) + Fib(n - 2, 1)\nEnd If\nEnd Function\n";

// Other append shapes: a piece cut from a text variable, a piece put in
// front (a copy each time: fewer passes), two pieces in one statement.
const char* const AppendMidVariableVba =
    "Function Main()\nDim s As String, t As String, i As Long\nt = \"abcdefghij\"\nFor i = 1 To 1000000\n"
    "s = s & Mid(t, 1 + i Mod 10, 1)\nNext\nMain = s\nEnd Function\n";
const char* const PrependChrVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 20000\n"
                                  "s = Chr(65 + i Mod 26) & s\nNext\nMain = s\nEnd Function\n";
// CStr(i) and a comma for 1 to 1,000,000: 5,888,896 + 1,000,000 characters.
const char* const AppendCStrCommaVba = "Function Main()\nDim s As String, i As Long\nFor i = 1 To 1000000\n"
                                       "s = s & CStr(i) & \",\"\nNext\nMain = s\nEnd Function\n";

// Calls of bodies the flat form does not close (a text append) or does not
// take at all (an error handler), 200,000 each, alone and in a book whose
// Module1 declares 200 public variables: every procedure of the book sees
// them, and a call should cost no more for names it never uses.
const char* const OpenCallsVba = "Function Main()\nDim i As Long, s As Double\nFor i = 1 To 200000\n"
                                 "s = s + Half(i)\nNext\nMain = s\nEnd Function\n"
                                 "Function Half(x)\nDim t As String\nt = t & \"a\"\nHalf = x * 0.5\nEnd Function\n";
const char* const TreeCallsVba = "Function Main()\nDim i As Long, s As Double\nFor i = 1 To 200000\n"
                                 "s = s + Half(i)\nNext\nMain = s\nEnd Function\n"
                                 "Function Half(x)\nOn Error GoTo 0\nHalf = x * 0.5\nEnd Function\n";

std::string AmongPublics(const char* source)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "Public P" + std::to_string(i) + " As Double\n";
    return text + source;
}

void RunVbaAmongPublics(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, AmongPublics(source).c_str(), expected, false);
}

void RunVbaWithClassAmongPublics(benchmark::State& state, const char* source, double expected)
{
    RunVbaProgram(state, AmongPublics(source).c_str(), expected, false, HalverClass);
}

// A Sub given an array ByRef and an index, a million calls.
const char* const ByRefArrayVba = "Function Main()\nDim a(1 To 100) As Double, i As Long, s As Double\n"
                                  "For i = 1 To 1000000\nBump a, 1 + i Mod 100\nNext\nFor i = 1 To 100\n"
                                  "s = s + a(i)\nNext\nMain = s\nEnd Function\n"
                                  "Sub Bump(a() As Double, ByVal k As Long)\na(k) = a(k) + k\nEnd Sub\n";
const char* const ByRefArrayPython = "import time\ndef bump(a, k):\n    a[k] = a[k] + k\ndef run():\n"
                                     "    a = [0.0] * 101\n    for i in range(1, 1000001):\n        bump(a, 1 + i % 100)\n"
                                     "    return sum(a)\nt = time.perf_counter()\nassert run() == 50500000\n"
                                     "print(time.perf_counter() - t)\n";
// A recursive reversal of a 200-character text, 2,000 times (400,000 calls).
const char* const RevVba = "Function Main()\nDim t As String, r As String, i As Long, n As Long\n"
                           "For i = 1 To 200\nt = t & Chr(65 + i Mod 26)\nNext\nFor i = 1 To 2000\nr = Rev(t)\n"
                           "n = n + Len(r)\nIf Left(r, 1) = Right(t, 1) Then n = n + 1\nNext\nMain = n\nEnd Function\n"
                           "Function Rev(s As String) As String\nIf Len(s) <= 1 Then\nRev = s\nElse\n"
                           "Rev = Rev(Mid(s, 2)) & Left(s, 1)\nEnd If\nEnd Function\n";
const char* const RevPython = "import time\ndef rev(s):\n    return s if len(s) <= 1 else rev(s[1:]) + s[0]\ndef run():\n"
                              "    t = \"\".join(chr(65 + k % 26) for k in range(1, 201))\n    n = 0\n"
                              "    for i in range(2000):\n        r = rev(t)\n        n += len(r)\n"
                              "        if r[0] == t[-1]:\n            n += 1\n    return n\n"
                              "t = time.perf_counter()\nassert run() == 402000\nprint(time.perf_counter() - t)\n";
// A Select Case of four arms (one value, a list, a range, Else), a million times.
const char* const SelectVba = "Function Main()\nDim i As Long, s As Double\nFor i = 1 To 1000000\nSelect Case i Mod 7\n"
                              "Case 0\ns = s + 1\nCase 1, 2\ns = s + 2\nCase 3 To 5\ns = s + 3\nCase Else\ns = s - 1\n"
                              "End Select\nNext\nMain = s\nEnd Function\n";
const char* const SelectPython = "import time\ndef run():\n    s = 0.0\n    for i in range(1, 1000001):\n"
                                 "        r = i % 7\n        if r == 0:\n            s += 1\n"
                                 "        elif r == 1 or r == 2:\n            s += 2\n        elif 3 <= r <= 5:\n"
                                 "            s += 3\n        else:\n            s -= 1\n    return s\n"
                                 "t = time.perf_counter()\nassert run() == 1857143\nprint(time.perf_counter() - t)\n";
// InStr, Replace and Mid on a built text, 200,000 times.
const char* const StringFunctionsVba =
    "Function Main()\nDim i As Long, s As Double, t As String, u As String, p As Long\nFor i = 1 To 200000\n"
    "t = \"the quick brown fox \" & CStr(i)\np = InStr(t, \"fox\")\nu = Replace(t, \"o\", \"0\")\n"
    "s = s + p + Len(u) + Len(Mid(t, 5, 5))\nNext\nMain = s\nEnd Function\n";
const char* const StringFunctionsPython =
    "import time\ndef run():\n    s = 0.0\n    for i in range(1, 200001):\n"
    "        t = \"the quick brown fox \" + str(i)\n        p = t.find(\"fox\") + 1\n"
    "        u = t.replace(\"o\", \"0\")\n        s += p + len(u) + len(t[4:9])\n    return s\n"
    "t = time.perf_counter()\nassert run() == 9488895\nprint(time.perf_counter() - t)\n";

} // namespace vba_bench_detail

using namespace vba_bench_detail;

BENCHMARK_CAPTURE(RunVba, numeric_loop, NumericVba, 25000002500000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWatched, numeric_loop_watched, NumericVba, 25000002500000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, numeric_loop_python, NumericPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, string_building, TextVba, 30000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, string_building_python, TextPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, fib25, FibVba, 75025.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWatched, fib25_watched, FibVba, 75025.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, fib25_python, FibPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, keyed_collection, CollectionVba, 10000100000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, keyed_collection_python, CollectionPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, fib27, Fib27Vba, 196418.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, fib27_python, Fib27Python)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, one_line_calls, CallsVba, 250000250000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWatched, one_line_calls_watched, CallsVba, 250000250000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, one_line_calls_python, CallsPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_chr_100k, AppendChr100kVba, 100000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, append_chr_100k_python, AppendChr100kPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_chr, AppendChrVba, 1000000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, append_chr_python, AppendChrPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_mid, AppendMidVba, 1000000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, append_mid_python, AppendMidPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_cstr, AppendCStrVba, 5888896.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, append_cstr_python, AppendCStrPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, byref_sub, ByRefSubVba, 10000000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, byref_sub_python, ByRefSubPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, five_parameters, FiveParametersVba, 2500000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, five_parameters_python, FiveParametersPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWithClass, class_method, ClassMethodVba, 250000250000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, class_method_python, ClassMethodPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWithClass, variant_object_method, VariantObjectVba, 250000250000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWithItem, foreach_objects, ForEachObjectsVba, 250250000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWithItem, member_stores, MemberStoresVba, 200000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaProgram, foreach_object_methods, ForEachMethodsVba, 125125000.0, false, ItemMethodsClass,
                  u"Item")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, foreach_objects_python, ForEachObjectsPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, optional_fib25, OptionalFibVba, 75025.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_mid_variable, AppendMidVariableVba, 1000000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, prepend_chr, PrependChrVba, 20000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, append_cstr_comma, AppendCStrCommaVba, 6888896.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, open_calls, OpenCallsVba, 10000050000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaAmongPublics, open_calls_200_publics, OpenCallsVba, 10000050000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, tree_calls, TreeCallsVba, 10000050000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaAmongPublics, tree_calls_200_publics, TreeCallsVba, 10000050000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaAmongPublics, one_line_calls_200_publics, CallsVba, 250000250000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVbaWithClassAmongPublics, class_method_200_publics, ClassMethodVba, 250000250000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, byref_array, ByRefArrayVba, 50500000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, byref_array_python, ByRefArrayPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, string_recursion, RevVba, 402000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, string_recursion_python, RevPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, select_case, SelectVba, 1857143.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, select_case_python, SelectPython)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVba, string_functions, StringFunctionsVba, 9488895.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPython, string_functions_python, StringFunctionsPython)->UseManualTime()->Unit(benchmark::kMillisecond);
