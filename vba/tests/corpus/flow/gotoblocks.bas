' GoTo reaches labels in its own block and in the blocks around it.
Sub Main()
    Dim i, s
    For i = 1 To 5
        If i Mod 2 = 0 Then GoTo Continue
        s = s & i
Continue:
    Next
    Out.Log s
    i = 0
    Do While i < 3
        i = i + 1
        If i = 2 Then
            GoTo Skip
        End If
        Out.Log "at", i
Skip:
    Loop
    For i = 1 To 2
        GoTo Done
    Next
Done:
    Out.Log "done", i
End Sub
