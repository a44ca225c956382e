' Cells appended to a text and given to built-ins through a variable that
' holds the range: the range stands for its value. Each function comes
' twice, the second kept on the statement walk by its label.
Sub Main()
    Dim r
    Set r = Range("A2")
    Out.Log Joined(r) & " | " & JoinedT(r)
    Out.Log Measured(r) & " | " & MeasuredT(r)
    Out.Log Mixed() & " | " & MixedT()
End Sub

' The piece is a parameter, then a local, holding a range.
Function Joined(cell)
    Dim s As String, i, c
    For i = 1 To 2
        s = s & cell & i
    Next
    Set c = Range("B3")
    For i = 1 To 2
        s = s & c
    Next
    Joined = s
End Function
Function JoinedT(cell)
T:
    Dim s As String, i, c
    For i = 1 To 2
        s = s & cell & i
    Next
    Set c = Range("B3")
    For i = 1 To 2
        s = s & c
    Next
    JoinedT = s
End Function

' Built-ins read the range's value.
Function Measured(cell)
    Dim s As String
    s = s & Len(cell) & UCase(cell) & Mid(cell, 2) & Left(cell, 2) & InStr(cell, "p")
    Measured = s
End Function
Function MeasuredT(cell)
T:
    Dim s As String
    s = s & Len(cell) & UCase(cell) & Mid(cell, 2) & Left(cell, 2) & InStr(cell, "p")
    MeasuredT = s
End Function

' A variable that holds a text on one pass and a range on the next.
Function Mixed()
    Dim s As String, i, v
    For i = 1 To 4
        If i Mod 2 = 0 Then
            Set v = Range("C" & i)
        Else
            Set v = Nothing
            v = "<" & i & ">"
        End If
        s = s & v
    Next
    Mixed = s
End Function
Function MixedT()
T:
    Dim s As String, i, v
    For i = 1 To 4
        If i Mod 2 = 0 Then
            Set v = Range("C" & i)
        Else
            Set v = Nothing
            v = "<" & i & ">"
        End If
        s = s & v
    Next
    MixedT = s
End Function
