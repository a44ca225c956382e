Sub Main()
    Dim i, x, s, n
    For i = 1 To 3
        s = s & i
    Next
    Out.Log s, i
    s = ""
    For i = 3 To 1 Step -1
        s = s & i
    Next
    Out.Log s, i
    s = ""
    For i = 1 To 2.9
        s = s & i & ","
    Next
    Out.Log s, i
    For x = 0 To 1 Step 0.25
        n = n + 1
    Next
    Out.Log n, x
    n = 0
    For i = 1 To 5
        n = n + 1
        i = 10
    Next
    Out.Log n, i
    n = 0
    For i = 1 To 3
        Do
            n = n + 1
            Exit For
        Loop
        n = 100
    Next
    Out.Log n, i
    x = 4
    n = 0
    Do Until x > 3
        n = n + 1
    Loop
    Out.Log n
    Do
        n = n + 1
    Loop Until x > 3
    Out.Log n
    n = 0
    Do While n < 3
        n = n + 1
    Loop
    While n > 0
        n = n - 1
    Wend
    Out.Log n
End Sub
