' Appends whose pieces change the text being built, every way a piece can:
' the join is made from the text as it was before the pieces ran. A piece
' that reads the text through another name reads it before the append.
Dim kept As String

Sub Main()
    Dim s As String, v
    s = "a"
    s = s & Mark(s)
    Out.Log s
    s = "b"
    s = s & "1" & UCase(Mark(s)) & "2"
    Out.Log s
    s = "c"
    s = s & (1 + Number(s)) & Len(s)
    Out.Log s
    v = "d"
    v = v & Mid(Mark(v), 1) & v
    Out.Log v
    kept = "e"
    AppendTo kept
    Out.Log kept
    kept = "f"
    kept = kept & Left(Touch() & "xyz", 2) & kept
    Out.Log kept
    s = "g"
    s = s & s & Chr(72) & LCase(s & "Q") & (Len(s) > 0)
    Out.Log s
    kept = "h"
    Twice kept, kept
    Out.Log kept
End Sub

Function Mark(ByRef t)
    t = t & "!"
    Mark = "-"
End Function

Function Number(ByRef t)
    t = "changed"
    Number = 1
End Function

Function Touch()
    kept = kept & "?"
    Touch = "+"
End Function

Sub AppendTo(ByRef t)
    t = t & Touch() & t
End Sub

Sub Twice(ByRef a, ByRef b)
    a = a & b
    a = a & "-" & b
End Sub
