// Runaway code ends with an error instead of freezing or crashing the
// program: every call is a step of the step budget, and deep recursion or
// deeply nested expressions stop at the stack they actually use.

#include "EngineFixture.h"

#include "platform/tests/TestBound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace VbaRunawayTest {

// A Sub calling itself twice per call, with neither loop nor jump; the
// label keeps the procedure on the tree walk.
TEST(VbaRunaway, EveryCallIsAStepOfTheBudget)
{
    for (const char* label : {"", "Here:\n"}) {
        VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
            {"Module1", std::string("Sub Main()\nTwice 40\nEnd Sub\nSub Twice(n)\n") + label +
                            "If n > 0 Then\nTwice n - 1\nTwice n - 1\nEnd If\nEnd Sub\n"}});
        fixture.Engine().SetStepBudget(1000);
        {
            // Two to the fortieth calls if calls were no steps.
            const TestBound::CBound bound("the doubling recursion", std::chrono::seconds(60), size_t{512} << 20);
            fixture.Run("Main");
        }
        EXPECT_EQ(fixture.Output(), "! 18 User interrupt occurred\n") << label;
        EXPECT_EQ(fixture.Engine().callDepth, 0u);
    }
}

std::string Nested(const std::string& inner, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "1 + (";
    text += inner;
    text.append(static_cast<std::size_t>(levels), ')');
    return text;
}

std::string Deep(const std::string& body, int depth)
{
    return "Sub Main()\nOn Error GoTo Failed\nOut.Log F(" + std::to_string(depth) +
           ")\nExit Sub\nFailed:\nOut.Log Err.Number, Err.Description\nEnd Sub\n" + body;
}

// Each call nests its recursive call 50 expression levels deep: the stack
// runs out before the call count does, and On Error still catches it.
TEST(VbaRunaway, DeepExpressionsInDeepCallsRunOutOfStackSpace)
{
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", Deep("Function F(n)\nIf n <= 0 Then Exit Function\nF = " + Nested("F(n - 1)", 50) +
                         "\nEnd Function\n", 499)}});
    ASSERT_TRUE(fixture.errors.empty());
    fixture.Run("Main");
    EXPECT_EQ(fixture.Output(), "28 Out of stack space\n");
    EXPECT_EQ(fixture.Engine().callDepth, 0u);
}

// Parentheses make no level of their own: a thousand of them 400 calls deep
// still run; plain recursion to the call bound stays within the stack.
TEST(VbaRunaway, ParenthesesAndPlainRecursionStayWithinTheStack)
{
    const std::string parentheses = std::string(1000, '(') + "1" + std::string(1000, ')');
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", Deep("Function F(n)\nIf n <= 0 Then\nF = " + parentheses + "\nElse\nF = F(n - 1) + 1\n"
                         "End If\nEnd Function\n", 400) +
                        "Function G(n)\nIf n > 0 Then G = G(n - 1) + 1\nEnd Function\n"
                        "Sub Plain()\nOut.Log G(498)\nEnd Sub\n"}});
    ASSERT_TRUE(fixture.errors.empty());
    fixture.Run("Main");
    fixture.Run("Plain");
    EXPECT_EQ(fixture.Output(), "401\n498\n");
}

// Texts beyond the string bound (small here) raise 14 wherever they would
// be made: joins (of a variable and of a computed text, on the flat form
// and the walk), in-place growth, String, Space, Replace and file reads.
TEST(VbaRunaway, TextsBeyondTheBoundRunOutOfStringSpace)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "brindle_vba_long_line.txt";
    std::ofstream(file) << std::string(1500, 'x') << "\nshort\n";
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nOn Error Resume Next\ns = \"ab\"\nDo\ns = s & s\nLoop While Err.Number = 0\n"
                    "Out.Log Err.Number, Err.Description, Len(s)\n"
                    "Err.Clear: t = String(999, \"a\"): t = t & \"bc\": Out.Log Err.Number, Len(t)\n"
                    "Err.Clear: t = String(1001, \"x\"): Out.Log Err.Number\n"
                    "Err.Clear: t = Space(1001): Out.Log Err.Number\n"
                    "Err.Clear: t = Replace(String(600, \"a\"), \"a\", \"bb\"): Out.Log Err.Number\n"
                    "Err.Clear: t = Replace(String(600, \"a\"), \"a\", \"b\"): Out.Log Err.Number, Len(t)\n"
                    "Err.Clear: Open \"" + file.string() + "\" For Input As #1\nLine Input #1, u\nOut.Log Err.Number, Len(u)\n"
                    "Err.Clear: Line Input #1, u\nOut.Log Err.Number, u\nClose #1\n"
                    // One computed piece at a time, in a body that runs as
                    // written and in one a label keeps on the statement walk.
                    "Err.Clear: v = \"\": Fill v: Out.Log Err.Number, Len(v)\n"
                    "Err.Clear: v = \"\": FillT v: Out.Log Err.Number, Len(v)\n"
                    "Err.Clear: v = String(999, \"a\"): Over v: Out.Log Err.Number, Len(v)\n"
                    "Err.Clear: v = String(999, \"a\"): OverT v: Out.Log Err.Number, Len(v)\nEnd Sub\n"
                    "Sub Over(s)\ns = Mid(s, 1) & \"bc\"\nEnd Sub\n"
                    "Sub OverT(s)\nT:\ns = Mid(s, 1) & \"bc\"\nEnd Sub\n"
                    "Sub Fill(s)\nFor i = 1 To 2000\ns = s & Chr(65 + i Mod 26)\nNext\nEnd Sub\n"
                    "Sub FillT(s)\nT:\nFor i = 1 To 2000\ns = s & Chr(65 + i Mod 26)\nNext\nEnd Sub\n"}});
    const std::size_t bound = fixture.Engine().maxStringLength;
    fixture.Engine().maxStringLength = 1000;
    {
        // The doubling loop ends only by the bound on texts.
        const TestBound::CBound bound("the doubling text", std::chrono::seconds(60), size_t{512} << 20);
        fixture.Run("Main");
    }
    fixture.Engine().maxStringLength = bound;
    std::filesystem::remove(file);
    EXPECT_EQ(fixture.Output(),
              "14 Out of string space 512\n14 999\n14\n14\n14\n0 600\n14 0\n0 short\n14 1000\n14 1000\n14 999\n14 999\n");
}

// Code the host ends (its book closing) runs no further statement, whether
// its bodies run as written or a label keeps them on the statement walk:
// the loop and the caller stop right after the call that asked.
TEST(VbaRunaway, EndedCodeRunsNoFurtherStatement)
{
    for (const char* const label : {"", "T:\n"}) {
        VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
            {"Module1", std::string("Sub Main()\n") + label +
                            "Dim i, n\nFor i = 1 To 3\nOut.Log i\nIf i = 2 Then Closer\nn = n + 1\nNext\n"
                            "Out.Log \"after\", n\nEnd Sub\n"
                            "Sub Closer()\n" + label + "Ender\nOut.Log \"in closer\"\nEnd Sub\n"
                            "Sub Ender()\nOut.EndCode\nEnd Sub\n"}});
        fixture.Run("Main");
        EXPECT_EQ(fixture.Output(), "1\n2\n") << (*label ? "walked" : "flat");
    }
}

// The user's stop ends running code whatever its error handling: an
// endless loop under Resume Next, a handler that resumes the failing
// statement for ever, a loop in a procedure whose caller handles errors,
// one that asks for the stop itself (as DoEvents does when it reads a stop
// key), one whose passes are slow, and a long For loop growing a text one
// character at a time, as written and kept on the statement walk by a
// label. Each ends with 18 reported once and nothing run after it.
TEST(VbaRunaway, TheUsersStopEndsCodeWhateverItsErrorHandling)
{
    const char* const bodies[] = {
        "Do: Loop",
        "On Error Resume Next\nDo: Loop",
        "On Error Resume Next\nDo While Err.Number = 0: Loop",
        "On Error GoTo Failed\nx = 1 / 0\nExit Sub\nFailed:\nResume",
        "On Error GoTo Failed\nSpin\nExit Sub\nFailed:\nOut.Log \"handled\", Err.Number",
        "On Error Resume Next\nDo: Out.RequestStop: Loop",
        "On Error Resume Next\nDo: Out.Log \"pass\": Out.Sleep 5: Loop",
        "For i = 1 To 2000000000\ns = s & Chr(65 + i Mod 26)\nIf Len(s) > 99 Then s = \"\"\nNext",
        "T:\nFor i = 1 To 2000000000\ns = s & Chr(65 + i Mod 26)\nIf Len(s) > 99 Then s = \"\"\nNext",
    };
    for (const char* body : bodies) {
        VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
            {"Module1", std::string("Sub Main()\n") + body + "\nOut.Log \"after\"\nEnd Sub\n"
                        "Sub Spin()\nWhile True\nWend\nEnd Sub\nSub Fresh()\nOut.Log \"fresh\"\nEnd Sub\n"}});
        ASSERT_TRUE(fixture.errors.empty()) << body;
        int asked = 0;
        fixture.Engine().SetInterruptCheck([&asked] { return ++asked >= 1; });
        // A backstop: code that is never stopped ends anyway; the step
        // budget does not bound a loop that sleeps, this bound does.
        fixture.Engine().SetStepBudget(400000000);
        {
            const TestBound::CBound bound(std::string("the stopped run of: ") + body, std::chrono::seconds(60),
                                          size_t{512} << 20);
            fixture.Run("Main");
        }
        fixture.Engine().SetInterruptCheck(nullptr);
        fixture.Engine().SetStepBudget(0);
        std::string output = fixture.Output();
        // The slow passes: a few, not the thousand a count of steps waits for.
        std::size_t passes = 0;
        for (std::size_t at = output.find("pass\n"); at != std::string::npos; at = output.find("pass\n"))
            output.erase(at, 5), ++passes;
        EXPECT_LT(passes, 40u) << body;
        EXPECT_EQ(output, "! 18 User interrupt occurred\n") << body;
        EXPECT_LE(asked, 1) << body;
        EXPECT_EQ(fixture.Engine().CurrentContext(), nullptr);
        // The next run starts afresh.
        fixture.Run("Fresh");
        EXPECT_EQ(fixture.host.out->lines.back(), "fresh") << body;
    }
}

// While the program has a loop that tells when it is idle, the user's stop
// holds for the whole action: a run that starts before the loop is idle
// stops at once, and the stop is reported once, when the idle owner
// releases it. A stop held for an owner that goes (its application ended
// before its loop was idle) goes with it: the next owner's code runs, and
// no report of the other's stop reaches it.
TEST(VbaRunaway, AStopHeldUntilIdleBelongsToItsIdleOwner)
{
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nDo: Loop\nEnd Sub\nSub Fresh()\nOut.Log \"fresh\"\nEnd Sub\n"}});
    for (const bool ownerGoes : {false, true}) {
        std::vector<std::function<void()>> releases;
        fixture.Engine().SetWhenIdle([&](std::function<void()> release) { releases.push_back(std::move(release)); });
        fixture.Engine().SetInterruptCheck([] { return true; });
        fixture.Engine().SetStepBudget(200000000);
        fixture.Run("Main");
        fixture.Engine().SetInterruptCheck(nullptr);
        fixture.Engine().SetStepBudget(0);
        fixture.Run("Fresh");
        EXPECT_EQ(fixture.Output(), "") << "held, not yet reported; ownerGoes " << ownerGoes;
        ASSERT_FALSE(releases.empty());
        if (ownerGoes)
            fixture.Engine().SetWhenIdle([](std::function<void()>) {});
        else
            for (const auto& release : releases)
                release();
        fixture.Run("Fresh");
        fixture.Engine().SetWhenIdle(nullptr);
        EXPECT_EQ(fixture.Output(), ownerGoes ? "fresh\n" : "fresh\n! 18 User interrupt occurred\n");
        fixture.host.out->lines.clear();
        fixture.application->reports.clear();
    }
}

// The checks' pacer sleeps after a second without running code; a run that
// starts after such quiet wakes it, and so does the first run after the
// check is installed. A pacer that stayed asleep would never ask: the step
// budget (a backstop of some seconds) would end the loop unasked.
TEST(VbaRunaway, APacerAsleepAfterASecondOfQuietWakesForTheNextRun)
{
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nDo: Loop\nEnd Sub\nSub Short()\nOut.Log \"short\"\nEnd Sub\n"}});
    for (const bool warmed : {false, true}) {
        int asked = 0;
        fixture.Engine().SetInterruptCheck([&asked] { return ++asked >= 1; });
        if (warmed)
            fixture.Run("Short");
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        fixture.Engine().SetStepBudget(200000000);
        fixture.Run("Main");
        fixture.Engine().SetStepBudget(0);
        fixture.Engine().SetInterruptCheck(nullptr);
        EXPECT_EQ(asked, 1) << warmed;
        ASSERT_FALSE(fixture.application->reports.empty());
        EXPECT_EQ(fixture.application->reports.back().number, 18);
    }
}

// Without a request nothing changes, and the request is read by the clock,
// not on every step: a loop of about 300 ms asks a handful of times.
TEST(VbaRunaway, TheStopRequestIsReadNowAndThen)
{
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Main()\nFor i = 1 To 30\nOut.Sleep 10\nNext\nOut.Log i\nEnd Sub\n"}});
    int asked = 0;
    fixture.Engine().SetInterruptCheck([&asked] { return ++asked < 0; });
    fixture.Run("Main");
    fixture.Engine().SetInterruptCheck(nullptr);
    EXPECT_EQ(fixture.Output(), "31\n");
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 12);
}

} // namespace VbaRunawayTest
