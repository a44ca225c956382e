Sub Main()
    Out.Log 0 - 2 ^ 2, 7 + 5 Mod 4, 7 \ 2, -7 \ 2, -7 Mod 3, 7.9 \ 2, 6.5 \ 1, 7.5 \ 1
    Out.Log 2 + "3", "a" + 1, "0" + 1, "2" + "3", 1 & 2, 1234567 & "", 1 / 4 & ""
    Out.Log 3 And 5, 3 Or 4, True And 5, Not 5, Not 0, Not True
    Out.Log 5 = "5", 5 < "a", "abc" = "ABC", "abc" Like "A*", "abc" Like "a*", "a1" Like "a#"
    Out.Log e = "", e = 0, e < 1, "b" > "A", 1 <> 1.00000001
    x = -2 ^ 2
    Out.Log x, 1 + 2 * 3 ^ 2 - 4 / 2, (1 + 2) * 3
    On Error Resume Next
    x = 1 / 0
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = 5 \ 0.5
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = 1E+10 \ 3
    Out.Log x, Err.Number, Err.Description
    Err.Clear
    x = True + 1
    Out.Log x, Err.Number, Err.Description
End Sub
