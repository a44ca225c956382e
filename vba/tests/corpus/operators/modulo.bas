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
    ' A Boolean is no numeric operand, so True Mod 2 fails as True + 1 does
    ' and leaves its fallback 0; an unset name such as Null is Empty, which
    ' counts as 0. Bodies on the flat form and on the statement walk agree.
    Err.Clear
    x = 7
    x = True Mod 2
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = 7
    x = Null Mod 2
    Out.Log x, Err.Number
    Out.Log FlatMod(Null, 2), TreeMod(Null, 2), FlatMod(-7, 3), TreeMod(-7, 3)
    Out.Log "flat", FlatMod(True, 2)
    Out.Log Err.Number, Err.Description
    Err.Clear
    Out.Log "tree", TreeMod(True, 2)
    Out.Log Err.Number, Err.Description
End Sub

Function FlatMod(a, b)
    FlatMod = a Mod b
End Function

Function TreeMod(a, b)
T:
    TreeMod = a Mod b
End Function
