// Automation objects from VBA: no object server exists here, so every
// request for one fails with error 95 that On Error catches, while the
// engine's own classes are still made.

#include "app/ComBridge.h"

#include "../../vba/tests/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

// A single VBA procedure makes all the requests, and On Error Resume Next carries it past each
// failure to the next one. Err.Clear between requests ties each logged line to the request just
// before it, so a request that raised nothing would log an empty description instead of the
// previous text.
TEST(ComBridge, ObjectRequestsFailCleanlyAndTheEnginesClassesStillWork)
{
    VbaTest::CEngineFixture fixture({{"Module1", R"(Sub Main()
    Dim o
    On Error Resume Next
    Set o = CreateObject("Scripting.Dictionary")
    Out.Log Err.Number & " " & Err.Description
    Err.Clear
    Set o = CreateObject("{0D43FE01-F093-11CF-8940-00A0C9054228}")
    Out.Log Err.Description
    Err.Clear
    Set o = CreateObject("{not a class}")
    Out.Log Err.Description
    Err.Clear
    Set o = GetObject(, "X.Y")
    Out.Log Err.Description
    Err.Clear
    Set o = GetObject("ldap://x")
    Out.Log Err.Description
    Err.Clear
    Set o = GetObject("/tmp/a.txt")
    Out.Log Err.Description
    Err.Clear
    Set o = GetObject()
    Out.Log Err.Description
    Err.Clear
    Set o = CreateObject("Collection")
    Out.Log Err.Number & " " & (o Is Nothing)
End Sub
)"}},
                                        [](VbaTest::CTestHost& host) {
                                            WinLib::InstallComBridge();
                                            VBE::CEngine::Instance().SetHost(&host);
                                        });
    // Main runs only when the fixture reports no errors, so a broken module is not mistaken for
    // wrong bridge output.
    ASSERT_TRUE(fixture.errors.empty());
    fixture.Run("Main");
    // Names that are not class ids, and braces around something malformed, give 0x800401F3, while
    // a well-formed class id that is not registered gives 0x80040154. The last line shows that
    // Collection was made: no error, and o is set.
    EXPECT_EQ(fixture.Output(), "95 GetObject( 'Scripting.Dictionary' failed. Error Code: 0x800401F3.\n"
                                "GetObject( '{0D43FE01-F093-11CF-8940-00A0C9054228}' failed. Error Code: 0x80040154.\n"
                                "GetObject( '{not a class}' failed. Error Code: 0x800401F3.\n"
                                "GetObject failed. Error: 0x800401F3\n"
                                "Unable to load activeds.dll\n"
                                "GetObject: PathName is not implemented\n"
                                "GetObject: Invalid arguments\n"
                                "0 False\n");
}

} // namespace
