Sub Main()
    a = -2 ^ 2
    b = 2 ^ -1
    c = 7 + 5 Mod 4
    d = 8 \ 2 * 3
    Out.Log a, b, c, d
    Out.Log 1 + 2 & "x", "a" & 1 = "a1", Not 1 = 2
    Dim i, n
    n = 5
    For i = 1 To n Mod 3
        Out.Log i
    Next
    Out.Log True Or False And False
End Sub
