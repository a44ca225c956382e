' A standard module reaches procedures through its own name and through
' another module's name.
Sub Main()
    Module1.Greet "self"
    Out.Log Module1.Twice(4), Helpers.Half(10)
    Helpers.Greet "Module1"
End Sub

Sub Greet(who)
    Out.Log "hello " & who
End Sub

Function Twice(n)
    Twice = 2 * n
End Function
