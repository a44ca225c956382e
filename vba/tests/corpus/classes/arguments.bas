' Arguments of a class's methods: a variable or array element passed
' by reference takes what the method writes, in statement, expression
' and Call form, through a Property Get and inside With; ByVal keeps
' the caller's value; named arguments bind by name, a wrong name is
' refused.
Sub Main()
    Dim k As New Keeper, v, w, a(2)
    v = 3
    Out.Log k.Twice(v), v
    k.Twice v
    Call k.Twice(v)
    Out.Log v
    Out.Log k.Doubled(v), v
    v = 1: w = 2
    k.Swap v, w
    Out.Log v, w
    a(1) = 5
    k.Swap a(1), a(2)
    Out.Log a(1), a(2)
    v = 1: w = 0
    k.Kept v, w
    Out.Log v, w
    ' A value worked out is passed as a copy.
    v = 4
    k.Twice v + 0
    Out.Log v
    Out.Log k.Pair(c:=3, a:=1)
    Out.Log k.Pair(2, c:=5)
    Out.Log k.Pair(b:=7)
    Out.Log k.Pair(1, , 3)
    ' A Property Get with parameters, run by the instance's general call.
    Out.Log k.Joined(b:=2, a:=1), k.Joined(b:=3)
    With k
        v = 6: w = 8
        .Swap v, w
        Out.Log .Pair(v), w
        Out.Log .Twice(w), w
        ' A line continued before a dot still names a member.
        Out.Log k _
            .Pair(9), .Pair _
            (10)
    End With
    On Error Resume Next
    Out.Log k.Pair(1, d:=2)
    Out.Log Err.Number, Err.Description
    Err.Clear
    Out.Log k.Pair(1, a:=2)
    Out.Log Err.Number
    Err.Clear
    Out.Log k.Joined(1, c:=2)
    Out.Log Err.Number, Err.Description
End Sub
