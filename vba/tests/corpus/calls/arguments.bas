Sub Main()
    Foo 1, , 3
    Foo 1
    Foo 1, 2, 3, 4
    Dim x
    x = 1
    Bump x
    Out.Log x
    Call Bump(ByVal x)
    Out.Log x
    Bump x + 0
    Out.Log x
    Out.Log Twice(21), Fact(5)
End Sub

Sub Foo(a, Optional b = 20, Optional c = 30)
    Out.Log a, b, c
End Sub

Sub Bump(n)
    n = n + 1
End Sub

Function Twice(ByVal n As Long) As Long
    Twice = n * 2
End Function

Function Fact(n)
    If n <= 1 Then
        Fact = 1
    Else
        Fact = n * Fact(n - 1)
    End If
End Function
