Sub Main()
    Dim nothingYet
    Out.Log Match("A"), Match(1), Match("1"), Match(1.00000001)
    Out.Log Size(7), Size(3), Size(5), Size(1), Size(0), Size(nothingYet)
    Out.Log Blank(nothingYet)
End Sub

Function Match(v)
    Select Case v
    Case "a"
        Match = "text a"
    Case 1
        Match = "one"
    Case Else
        Match = "else"
    End Select
End Function

Function Size(v)
    Size = "none"
    Select Case v
    Case Is > 5
        Size = "big"
    Case 1 To 5
        Size = "small"
    Case 0
        Size = "zero"
    End Select
End Function

Function Blank(v)
    Select Case v
    Case ""
        Blank = "blank"
    End Select
End Function
