Sub Main()
    Out.Log 0 - 2 ^ 2, 7 + 5 Mod 4, 7 \ 2, -7 \ 2, -7 Mod 3, 7.9 \ 2, 6.5 \ 1, 7.5 \ 1
    Out.Log 2 + "3", "a" + 1, "0" + 1, "2" + "3", 1 & 2, 1234567 & "", 1 / 4 & ""
    Out.Log 3 And 5, 3 Or 4, True And 5, Not 5, Not 0, Not True
    Out.Log 5 = "5", 5 < "a", "abc" = "ABC", "abc" Like "A*", "abc" Like "a*", "a1" Like "a#"
    Out.Log e = "", e = 0, e < 1, "b" > "A", 1 <> 1.00000001
    x = -2 ^ 2
    Out.Log x, 1 + 2 * 3 ^ 2 - 4 / 2, (1 + 2) * 3
    ' Numbers within 1E-07 of each other are equal, for every order.
    Out.Log 1 < 1.00000005, 1 <= 1.00000005, 1.00000005 > 1, 1.00000005 >= 1, 1 = 1.00000005, 1 <> 1.00000005
    Out.Log 1 < 1.0000002, 1 <= 0.9999998, 1.0000002 > 1, 0.9999998 >= 1, 1 = 1.0000002, 1 <> 1.0000002
    Out.Log Order(1, 1.00000005), Order(1.00000005, 1), Order(2, 2), Order(1, 1.0000002), Order(1.0000002, 1)
    Out.Log Order(-1E+308, 1E+308), Order(1E+308, -1E+308), Order(-3, -2.99999995), Order(-2.9999998, -3)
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

' Each order a bit: < 1, <= 10, > 100, >= 1000, = 10000, <> 100000.
Function Order(a, b)
    r = 0
    If a < b Then
        r = r + 1
    End If
    If a <= b Then
        r = r + 10
    End If
    If a > b Then
        r = r + 100
    End If
    If a >= b Then
        r = r + 1000
    End If
    If a = b Then
        r = r + 10000
    End If
    If a <> b Then
        r = r + 100000
    End If
    Order = r
End Function
