Sub Main()
    On Error Resume Next
    Error 5
    Out.Log Err.Number
    Quiet
    Out.Log Err.Number
    Out.Log 1 / 0, Err.Number, Err.Description
    If True Then
        Failing
        Out.Log "not here"
    End If
    Out.Log "after if", Err.Number
    On Error GoTo 0
    Handled
    Out.Log "end"
End Sub

Sub Quiet()
    Out.Log "quiet"
End Sub

Sub Failing()
    Out.Log "one"
    Error 7
    Out.Log "two"
End Sub

Sub Handled()
    On Error GoTo Handler
    Error 11.7
    Out.Log "resumed"
    Exit Sub
Handler:
    Out.Log "handler", Err.Number, Err.Description
    Resume Next
End Sub
