// A text built by appending to itself grows in place whatever the appended
// piece is: a loop of appends costs linear, not quadratic, time. The work is
// bounded in a child process: a copy of the whole text per append would run
// for many minutes at this size and is stopped by the alarm instead.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace VbaTextBuildingTest {

// 200,000 appends of each kind of piece.
const char* const Appends = R"(Sub Main()
    Dim s As String, t, i As Long
    For i = 1 To 200000
        s = s & Chr(65 + i Mod 26)
        t = t & Mid("abcdefghij", 1 + i Mod 10, 1) & CStr(i Mod 10)
    Next
    Out.Log Len(s), Mid(s, 199990, 10), Len(t), Right(t, 6)
End Sub
)";

TEST(VbaTextBuilding, AppendsOfComputedPiecesTakeLinearTime)
{
    const auto build = [] {
        // Linear work takes seconds under the sanitizers, quadratic work
        // many minutes.
        alarm(90);
        VbaTest::CEngineFixture fixture(VbaTest::ModuleList{{"Module1", Appends}});
        fixture.Run("Main");
        const std::string output = fixture.Output();
        std::fputs(output.c_str(), stderr);
        std::exit(output == "200000 YZABCDEFGH 400000 i8j9a0\n" ? 0 : 1);
    };
    EXPECT_EXIT(build(), ::testing::ExitedWithCode(0), "");
}

} // namespace VbaTextBuildingTest
