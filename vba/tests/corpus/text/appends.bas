' Texts built piece by piece: any expression appended, chains of pieces, and
' pieces that read or change the text being built.
Dim kept As String

Sub Main()
    Dim s, i, t As String
    For i = 0 To 9
        s = s & Chr(65 + i Mod 26) & Mid("xyz", 1 + i Mod 3, 1)
    Next
    Out.Log s
    s = "n"
    For i = 1 To 12
        s = s & CStr(i) & ","
    Next
    Out.Log s
    t = "a"
    t = t & 1.5 & True
    Out.Log t
    s = "ab"
    s = s & s & UCase(s)
    Out.Log s
    kept = "x"
    kept = kept & Grow() & kept
    Out.Log kept
    s = "q"
    s = s & Len(s) & Left(s & "rst", 3)
    Out.Log s
    On Error Resume Next
    s = "e"
    s = s & CVErr(2007) & "z"
    Out.Log Err.Number, s
End Sub

Function Grow()
    kept = kept & "y"
    Grow = "-"
End Function
