Sub Main()
    On Error Resume Next
    Out.Log "before"
    GoTo Nowhere
    Out.Log "after"
End Sub
