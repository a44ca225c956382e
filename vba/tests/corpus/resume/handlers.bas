Sub Main()
    Retry
    SkipNext
    ToLabel
    Out.Log "after"
End Sub

Sub Retry()
    Dim i, d, x
    On Error GoTo Fix
    For i = 1 To 3
        Out.Log i: x = 10 / d
    Next
    Out.Log "x", x
    Exit Sub
Fix:
    d = 5
    Resume
End Sub

Sub SkipNext()
    Dim i
    On Error GoTo Skip
    For i = 1 To 3
        If i > 0 Then
            Out.Log 10 / (i - 2)
        End If
    Next
    Exit Sub
Skip:
    Resume Next
End Sub

Sub ToLabel()
    On Error GoTo Handler
    Error 9
    Out.Log "skipped"
Done:
    Out.Log "done", Err.Number
    Exit Sub
Handler:
    Out.Log "handler", Err.Number
    Resume Done
End Sub
