' Mod of variables, literals and texts: both sides are rounded to whole
' numbers first, halves to even.
Sub Main()
    Dim a, b, i, s, x
    a = 7.5: b = 2
    Out.Log a Mod b, 6.5 Mod 4, -7 Mod 3, 7 Mod -3, a Mod 2.5
    a = "17": b = 5
    Out.Log a Mod b, 17 Mod "5", e Mod 3, 1 + a Mod b
    For i = 1 To 30
        s = s & Chr(65 + i Mod 26)
    Next
    Out.Log s
    s = ""
    For i = -5 To 5
        s = s & (i Mod 3) & ","
    Next
    Out.Log s
    s = ""
    For i = 1 To 9
        s = s & i Mod 4
    Next
    Out.Log s
    On Error Resume Next
    x = 3000000000 Mod 2
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    b = 0
    x = 5 Mod b
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = 5 Mod 0.4
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = 1 + (a Mod "x")
    Out.Log x, Err.Number, Err.Description
End Sub
