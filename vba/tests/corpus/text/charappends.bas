' Texts grown by one Chr at a time. Each function comes twice: as written,
' and with a label, which keeps the label's twin on the general statement
' walk. Both must give the same.
Sub Main()
    Dim k, r
    For k = 1 To 11
        Out.Log k & ": " & Codes(k) & " | " & CodesT(k)
    Next
    Out.Log Counted(6) & " " & CountedT(6)
    Out.Log Aliases(3) & " " & AliasesT(3)
    Out.Log FromNumber(3) & " " & FromNumberT(3)
    On Error Resume Next
    r = "kept"
    r = Failing(3)
    Out.Log Err.Number & " " & Err.Description & " " & r
    Err.Clear
    r = "kept"
    r = FailingT(3)
    Out.Log Err.Number & " " & Err.Description & " " & r
End Sub

' The code as a variable holds it: whole, fractions, a text, a truth value,
' Empty, past 16 bits, below zero, a text that is no number.
Function CodeOf(k)
    Select Case k
    Case 1: CodeOf = 65
    Case 2: CodeOf = 65.5
    Case 3: CodeOf = 66.5
    Case 4: CodeOf = "67"
    Case 5: CodeOf = True
    Case 6: CodeOf = Empty
    Case 7: CodeOf = 65536 + 68
    Case 8: CodeOf = -1
    Case 9: CodeOf = " 69 "
    Case 10: CodeOf = 69.4999
    Case 11: CodeOf = "x"
    End Select
End Function

' The text written as the codes of its characters.
Function Listed(s)
    Dim i, t
    For i = 1 To Len(s)
        t = t & AscW(Mid(s, i, 1)) & ","
    Next
    Listed = Len(s) & ":" & t
End Function

Function Codes(k)
    Dim s As String, c, i
    c = CodeOf(k)
    For i = 1 To 3
        s = s & Chr(c)
    Next
    Codes = Listed(s)
End Function
Function CodesT(k)
T:
    Dim s As String, c, i
    c = CodeOf(k)
    For i = 1 To 3
        s = s & Chr(c)
    Next
    CodesT = Listed(s)
End Function

' The code reads the text it goes on.
Function Counted(k)
    Dim s As String, i
    For i = 1 To k
        s = s & Chr(64 + Len(s) + i Mod 2)
    Next
    Counted = s
End Function
Function CountedT(k)
T:
    Dim s As String, i
    For i = 1 To k
        s = s & Chr(64 + Len(s) + i Mod 2)
    Next
    CountedT = s
End Function

Function Aliases(k)
    Dim s As String, i
    For i = 1 To k
        s = s & Chr$(96 + i)
        s = s & ChrW(912 + i)
    Next
    Aliases = Listed(s)
End Function
Function AliasesT(k)
T:
    Dim s As String, i
    For i = 1 To k
        s = s & Chr$(96 + i)
        s = s & ChrW(912 + i)
    Next
    AliasesT = Listed(s)
End Function

' A variable holding a number becomes the joined text.
Function FromNumber(k)
    Dim s, i
    s = 5
    For i = 1 To k
        s = s & Chr(48 + i)
    Next
    FromNumber = TypeName(s) & " " & s
End Function
Function FromNumberT(k)
T:
    Dim s, i
    s = 5
    For i = 1 To k
        s = s & Chr(48 + i)
    Next
    FromNumberT = TypeName(s) & " " & s
End Function

' The code's own error stops the function with that error.
Function Failing(k)
    Dim s As String, i
    For i = 1 To k
        Failing = s
        s = s & Chr(70 + 10 Mod (i - 2))
    Next
End Function
Function FailingT(k)
T:
    Dim s As String, i
    For i = 1 To k
        FailingT = s
        s = s & Chr(70 + 10 Mod (i - 2))
    Next
End Function
