Sub Main()
    Dim a(2), i, total
    For i = 0 To 2
        a(i) = i * 10
    Next
    For i = 0 To 2
        total = total + a(i)
        If a(i) = 10 Then Exit For
    Next
    Out.Log total
    With Out
        .Log "with"
    End With
    i = 0
    Do
        i = i + 1
        If i = 3 Then Exit Do
    Loop
    Do Until i = 0
        i = i - 1
    Loop
    While i < 2
        i = i + 1
    Wend
    Out.Log i
    For i = 1 To 4
        Select Case i
        Case 1, 2
            Out.Log "low", i
        Case Is >= 4
            Out.Log "high"
        Case Else
            Out.Log "mid"
        End Select
    Next
    s = "ab"
    If s Like "a*" And Len0(s) Then Out.Log "like" Else Out.Log "unlike"
End Sub

Function Len0(t)
    Len0 = t <> ""
End Function
