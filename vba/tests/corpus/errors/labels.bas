Sub Main()
    n = 0
Again:
    n = n + 1
    If n < 3 Then GoTo Again
    Out.Log n
    GoTo Skip
    Out.Log "skipped"
Skip:
    Out.Log "landed"
    FailingHandler
    Out.Log "back"
    GoTo Nowhere
End Sub

Sub FailingHandler()
    On Error GoTo Oops
    Error 9
    Exit Sub
Oops:
    Out.Log "in handler"
    Error 10
    Out.Log "not reached"
End Sub
