Sub Main()
    Out.Log F(5), Fib(20), Depth(0)
End Sub

Function F(n)
    If n <= 1 Then
        F = 1
    Else
        F = n * F(n - 1)
    End If
End Function

Function Fib(n)
    If n < 2 Then
        Fib = n
    Else
        Fib = Fib(n - 1) + Fib(n - 2)
    End If
End Function

Function Depth(n)
    On Error GoTo Deep
    Depth = Depth(n + 1)
    Exit Function
Deep:
    Depth = n
End Function
