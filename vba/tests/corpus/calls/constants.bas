Const Limit = 5

' A constant given for a ByRef parameter passes its value: the callee
' changes its own copy, never the constant. Each route of a call: a Sub
' statement, a Function in an expression, Call with parentheses, and a
' labelled body that keeps to the general statement walk.
Sub Main()
    Const Local1 = 3
    Dim r
    Bump Limit
    Bump Local1
    Call Bump(Limit)
    r = Twice(Limit) + Twice(Local1)
    Out.Log r, Limit, Local1
    Out.Log Flat(), Limit
    Out.Log Walked(), Limit
    Out.Log InLoop(), Limit
End Sub

Sub Bump(n)
    n = n + 1
End Sub

Function Twice(x)
    x = x * 2
    Twice = x
End Function

Function Flat()
    Const Seven = 7
    Flat = Twice(Seven) + Twice(Limit) & " " & Seven
End Function

Function Walked()
T:
    Const Seven = 7
    Walked = Twice(Seven) + Twice(Limit) & " " & Seven
End Function

Function InLoop()
    Dim i, s
    For i = 1 To 3
        s = s + Twice(Limit)
    Next
    InLoop = s
End Function
