' A variable given to a ByVal parameter passes the value it holds once
' every argument has run: an argument after it that changes it is seen,
' variables and literals after it change nothing. Each call has a twin
' kept on the general walk (a label), which must agree.
Sub Main()
    Dim x, y
    x = 1: y = 10
    Pair x, x, y
    Out.Log x
    x = 1
    PairT x, x, y
    Out.Log x
    x = 1
    Pair x, Bump(x), 3
    Out.Log x
    x = 1
    PairT x, Bump(x), 3
    Out.Log x
    x = 1
    Pair x, 7, x
    PairT x, 7, x
End Sub

Sub Pair(ByVal a, b, ByVal c)
    a = a + 100
    b = b + 1
    Out.Log a, b, c
End Sub
Sub PairT(ByVal a, b, ByVal c)
T:
    a = a + 100
    b = b + 1
    Out.Log a, b, c
End Sub

Function Bump(v)
    v = v + 1
    Bump = v * 10
End Function
