' Mid as a statement overwrites characters in place, never changing the
' text's length.
Sub Main()
    Dim s As String
    s = "abcdef"
    Mid(s, 2, 2) = "XYZ": Out.Log s
    Mid(s, 5) = "12345": Out.Log s
    Mid(s, 1) = "Q": Out.Log s
    On Error Resume Next
    Mid(s, 0) = "z": Out.Log Err.Number, s
    Err.Clear
    Mid(s, 9) = "z": Out.Log Err.Number, s
End Sub
