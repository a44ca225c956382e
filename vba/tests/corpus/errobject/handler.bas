' An error handler that reads Err, clears it and raises its own errors.
Function SafeRatio(a, b)
    On Error GoTo Failed
    SafeRatio = a / b
    Exit Function
Failed:
    Out.Log "caught", Err.Number, Err.Source
    SafeRatio = Empty
    Err.Clear
End Function

Sub Check(x)
    If x < 0 Then Err.Raise 1001, "Check", "Negative: " & x
End Sub

Sub Main()
    Out.Log SafeRatio(Range("B2").Value, 2), IsEmpty(SafeRatio(1, 0))
    Out.Log Err.Number, "[" & Err.Description & "]"
    On Error Resume Next
    Check 5
    Out.Log Err.Number
    Check -2
    Out.Log Err.Number, Err.Description
    Err.Clear
    Err.Raise 2000
    Out.Log Err.Number, "[" & Err.Description & "]", Err = 2000
End Sub
