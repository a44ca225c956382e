Sub Main()
    Out.Log Deep(300)
    Dim total
    total = 0
    AddDown total, 300
    Out.Log total
    Out.Log Rev("abcdef")
    On Error Resume Next
    Forever 1
    Out.Log Err.Number
    On Error GoTo 0
    Out.Log Deep(300)
    Dim a(2)
    a(1) = 5
    BumpElement a(1)
    Out.Log a(1)
End Sub

' Every level keeps its own locals while the deeper levels run.
Function Deep(n)
    Dim v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12
    v1 = n: v2 = n + 1: v3 = n + 2: v4 = n + 3: v5 = n + 4: v6 = n + 5
    v7 = n + 6: v8 = n + 7: v9 = n + 8: v10 = n + 9: v11 = n + 10: v12 = n + 11
    If n > 0 Then
        Deep = Deep(n - 1)
    End If
    If v1 + v12 <> 2 * n + 11 Or v6 <> n + 5 Or v9 <> n + 8 Then
        Deep = -1
    ElseIf Deep >= 0 Then
        Deep = Deep + v1
    End If
End Function

' The running total is the caller's variable at every depth.
Sub AddDown(total, n)
    If n > 0 Then
        total = total + n
        AddDown total, n - 1
    End If
End Sub

Function Rev(s)
    If Len(s) <= 1 Then
        Rev = s
    Else
        Rev = Rev(Mid(s, 2)) & Left(s, 1)
    End If
End Function

Sub Forever(n)
    Forever n + 1
End Sub

Sub BumpElement(x)
    x = x + 1
End Sub
