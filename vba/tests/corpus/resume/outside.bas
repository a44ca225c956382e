Sub Main()
    On Error GoTo Handler
    Resume Next
    Out.Log "no error: Resume does nothing"
    Failing
    Out.Log "resumed"
    Exit Sub
Handler:
    Out.Log "caught", Err.Number
    Resume Next
End Sub

Sub Failing()
    On Error GoTo Broken
    Error 13
    Exit Sub
Broken:
    Out.Log "broken"
    Error 14
    Out.Log "not here"
End Sub
