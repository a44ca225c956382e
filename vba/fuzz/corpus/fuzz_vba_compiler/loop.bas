Option Explicit
Sub Main()
    Dim i As Long, s As String
    For i = 1 To 10
        s = s & CStr(i)
    Next i
    MsgBox s
End Sub
