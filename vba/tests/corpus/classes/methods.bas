' Methods of class instances: one call site meeting instances of two
' classes in turn, a variable argument written through, Optional and surplus
' arguments, recursion through a member call, a Static local, errors inside a method
' with and without a handler of its own, an instance whose last holder
' lets go of it during its own call, and a method's value as the right
' operand of + - * Mod: a number combines as numbers do, a text or Empty
' as the operator takes it.
Public Held As Probe

Function TwiceOf(o, x)
    TwiceOf = o.Twice(x)
End Function

Function RightOperands(o)
    Dim s, a, b, c, d, e, f
    s = 7
    a = s + o.Echo(2)
    b = s - o.Echo(2.5)
    c = s * o.Echo("3")
    d = s Mod o.Echo(4)
    e = s + o.Echo("x")
    f = s + o.Echo(Empty)
    RightOperands = a & " " & b & " " & c & " " & d & " " & e & " " & f
End Function

Sub Main()
    Dim t As New Tally, p As New Probe, o, v, s, i
    For i = 1 To 4
        If i Mod 2 = 1 Then Set o = t Else Set o = p
        s = s & TwiceOf(o, 4) & " "
    Next
    Out.Log s
    v = 1
    Out.Log t.Twice(v), v
    p.SetTo v, 9
    Out.Log v
    Out.Log p.Bump, p.Bump(2), p.Twice(1, 2, 3)
    Out.Log p.Fact(6, p), p.Counted, p.Counted, p.Counted
    Out.Log RightOperands(p)
    On Error Resume Next
    Out.Log "divided", p.Divide(1, 0)
    Out.Log Err.Number
    Err.Clear
    Out.Log p.Careful(1, 0), Err.Number
    v = 1 / 0
    Out.Log "resumed", Err.Number
    On Error GoTo 0
    Set Held = New Probe
    Out.Log Held.LetGo
    With p
        v = .Twice(5) & " " & .Bump(1)
    End With
    Out.Log v
    ' The method's own handler ends with it: the caller has none.
    Out.Log p.Careful(2, 0)
    v = 1 / 0
    Out.Log "not reached"
End Sub
