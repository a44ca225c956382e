Sub Main()
    On Error Resume Next
    Dim v
    v = Asc("")
    Out.Log Err.Number, Err.Description, v
    Err.Clear
    v = Mid("abc", 4)
    Out.Log Err.Number, Err.Description, v
    Err.Clear
    v = LCase()
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = CInt(40000)
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = CInt("x")
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = Choose(5, "a")
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = Val()
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = IIf(1, 2)
    Out.Log Err.Number, Err.Description
    Err.Clear
    v = String(-1, "a")
    Out.Log Err.Number
    Err.Clear
    On Error GoTo 0
    Out.Log Left("abc")
End Sub
