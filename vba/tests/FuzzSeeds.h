/*
 * Supplies fuzzing with a starting set of small VBA modules, held as string views fixed at compile
 * time. The first seed holds declarations only, the next three hold procedures with branches,
 * loops, error handling and file statements, and the last wraps property procedures in conditional
 * compilation. Every line ends in a carriage return and a line feed.
 */
#pragma once
// Module texts that exercise every statement form: seeds for the fuzz test
// and the libFuzzer entry.

#include <string_view>

namespace VbaTest {

// Adjacent literals join into one module text, so only the comma closing a group ends a seed.
// Dropping that comma would merge two modules, and a comma inside a group would cut one in half.
// The views point into literals, so they stay valid for the whole run.
inline constexpr std::string_view FuzzSeeds[] = {
    "Option Explicit\r\nOption Base 1\r\nPublic Total As Long\r\nPrivate Const Rate = 0.5, Name$ = \"x\"\r\n"
    "Type Point\r\n  X As Double\r\n  Tags(1 To 3) As String\r\nEnd Type\r\n"
    "Enum Colors\r\n  Red = 1\r\n  Blue = Red + &H10\r\nEnd Enum\r\n"
    "Declare PtrSafe Function GetTick Lib \"kernel32\" Alias \"GetTickCount\" () As Long\r\n",

    "Sub Main()\r\n  Dim i As Integer, s As String\r\n  For i = 1 To 10 Step 2\r\n    s = s & i\r\n  Next i\r\n"
    "  If i > 5 And Not s = \"\" Then MsgBox s Else Debug.Print \"none\"\r\n"
    "  Select Case i\r\n  Case 1, 2 To 4\r\n    x = -2 ^ 2\r\n  Case Is >= 7\r\n    x = 7 + 5 Mod 4\r\n  Case Else\r\n  End Select\r\n"
    "End Sub\r\n",

    "Function Fact(ByVal n As Long, Optional m& = 1) As Double\r\n  On Error GoTo Fail\r\n"
    "  If n <= 1 Then\r\n    Fact = 1\r\n  ElseIf n = 2 Then\r\n    Fact = 2\r\n  Else\r\n    Fact = n * Fact(n - 1)\r\n  End If\r\n"
    "  Exit Function\r\nFail:\r\n  Resume Next\r\nEnd Function\r\n",

    "Private Sub Worker(ParamArray args())\r\n  Set c = New Collection\r\n  With Range(\"A1\")\r\n    .Cells(1, 1).Value = [B2]\r\n"
    "  End With\r\n  Do While c.Count < 3: c.Add 1: Loop\r\n  Do\r\n  Loop Until x\r\n  While False\r\n  Wend\r\n"
    "  For Each v In c\r\n  Next\r\n  ReDim Preserve a(5) As Variant\r\n  Foo 1, , 3, name:=\"a\"\"b\" _\r\n    & vbCrLf\r\n"
    "  Open p For Append Access Read Write Lock Write As #1 Len = 8\r\n  Print #1, s\r\n  Line Input #1, s\r\n  Close #1\r\n"
    "  Error 5\r\n  GoTo Done\r\nDone:\r\nEnd Sub\r\n",

    "#Const DEBUGGING = True\r\n#If VBA7 And DEBUGGING Then\r\nProperty Get Value() As Variant\r\n  Value = 1\r\nEnd Property\r\n"
    "#ElseIf Mac Then\r\nProperty Let Value(v)\r\nEnd Property\r\n#Else\r\nRem nothing\r\n#End If\r\n",
};

} // namespace VbaTest
