' Texts grown one computed piece at a time, and built-ins called on their
' own. Each function comes twice: as written, and with a label, which keeps
' the label's twin on the general statement walk. Both must give the same.
Sub Main()
    Dim s As String, n
    Out.Log Letters(30) & " " & LettersT(30)
    Out.Log Halves(5) & " " & HalvesT(5)
    Out.Log Rounded(9) & " " & RoundedT(9)
    Out.Log Picks("abcdefghij", 12) & " " & PicksT("abcdefghij", 12)
    Out.Log Codes("Zebra") & " " & CodesT("Zebra")
    Out.Log Greek(4) & " " & GreekT(4)
    Out.Log FromEmpty(3) & " | " & FromEmptyT(3)
    Out.Log FromNumber(3) & " | " & FromNumberT(3)
    Out.Log Doubled("ab") & " " & DoubledT("ab")
    s = "<"
    AddTo s, 3
    AddToT s, 3
    Out.Log s
    Out.Log Remainders(7) & " " & RemaindersT(7)
    n = "kept"
    On Error Resume Next
    n = BadCode("ab")
    Out.Log Err.Number & " " & Err.Description & " " & n
    Err.Clear
    n = BadCodeT("ab")
    Out.Log Err.Number & " " & Err.Description & " " & n
    Err.Clear
    n = ByZero(3)
    Out.Log Err.Number & " " & Err.Description & " " & n
    Err.Clear
    n = ByZeroT(3)
    Out.Log Err.Number & " " & Err.Description & " " & n
End Sub

' A letter computed from the counter; Mod takes whole numbers, halves to
' even (7 Mod 2.5 is 7 Mod 2).
Function Letters(k)
    Dim s As String, i As Long
    For i = 1 To k
        s = s & Chr(65 + i Mod 26)
    Next
    Letters = s
End Function
Function LettersT(k)
T:
    Dim s As String, i As Long
    For i = 1 To k
        s = s & Chr(65 + i Mod 26)
    Next
    LettersT = s
End Function

' A number appended is written as its text.
Function Halves(k)
    Dim s As String, i
    s = ":"
    For i = 1 To k
        s = s & i * 0.5
    Next
    Halves = s
End Function
Function HalvesT(k)
T:
    Dim s As String, i
    s = ":"
    For i = 1 To k
        s = s & i * 0.5
    Next
    HalvesT = s
End Function

Function Rounded(k)
    Dim s As String, i
    For i = 1 To k
        s = s & i Mod 2.5
        s = s & (i + 0.5) Mod 3
    Next
    Rounded = s
End Function
Function RoundedT(k)
T:
    Dim s As String, i
    For i = 1 To k
        s = s & i Mod 2.5
        s = s & (i + 0.5) Mod 3
    Next
    RoundedT = s
End Function

' Mid and Left of a parameter, Len of the text so far.
Function Picks(w, k)
    Dim s As String, i
    For i = 1 To k
        s = s & Mid(w, 1 + i Mod Len(w), 1)
        s = s & Left(w, i Mod 3)
    Next
    Picks = s & Len(s)
End Function
Function PicksT(w, k)
T:
    Dim s As String, i
    For i = 1 To k
        s = s & Mid(w, 1 + i Mod Len(w), 1)
        s = s & Left(w, i Mod 3)
    Next
    PicksT = s & Len(s)
End Function

' Asc in a sum: a built-in called in an assignment.
Function Codes(w)
    Dim n, i
    For i = 1 To Len(w)
        n = n * 3 + Asc(Mid(w, i, 1))
    Next
    Codes = n
End Function
Function CodesT(w)
T:
    Dim n, i
    For i = 1 To Len(w)
        n = n * 3 + Asc(Mid(w, i, 1))
    Next
    CodesT = n
End Function

Function Greek(k)
    Dim s As String, i
    For i = 0 To k
        s = s & ChrW(945 + i)
    Next
    Greek = AscW(Right(s, 1)) & Len(s)
End Function
Function GreekT(k)
T:
    Dim s As String, i
    For i = 0 To k
        s = s & ChrW(945 + i)
    Next
    GreekT = AscW(Right(s, 1)) & Len(s)
End Function

' An untyped variable starts Empty: the first join makes its text.
Function FromEmpty(k)
    Dim s, i
    For i = 1 To k
        s = s & Chr(97 + i)
    Next
    FromEmpty = TypeName(s) & " " & s
End Function
Function FromEmptyT(k)
T:
    Dim s, i
    For i = 1 To k
        s = s & Chr(97 + i)
    Next
    FromEmptyT = TypeName(s) & " " & s
End Function

' A variable holding a number becomes the joined text.
Function FromNumber(k)
    Dim s, i
    s = 10
    For i = 1 To k
        s = s & i Mod 2
    Next
    FromNumber = TypeName(s) & " " & s
End Function
Function FromNumberT(k)
T:
    Dim s, i
    s = 10
    For i = 1 To k
        s = s & i Mod 2
    Next
    FromNumberT = TypeName(s) & " " & s
End Function

' The piece reads the text it is appended to.
Function Doubled(w)
    Dim s As String, i
    s = w
    For i = 1 To 3
        s = s & Left(s, i)
    Next
    Doubled = s
End Function
Function DoubledT(w)
T:
    Dim s As String, i
    s = w
    For i = 1 To 3
        s = s & Left(s, i)
    Next
    DoubledT = s
End Function

' A text passed by reference grows where the caller holds it.
Sub AddTo(t, k)
    Dim i
    For i = 1 To k
        t = t & Chr(48 + i)
    Next
End Sub
Sub AddToT(t, k)
T:
    Dim i
    For i = 1 To k
        t = t & Chr(48 + i)
    Next
End Sub

Function Remainders(k)
    Dim s As String, i, r
    For i = -k To k Step 3
        r = i Mod 4
        s = s & r & ";"
    Next
    Remainders = s
End Function
Function RemaindersT(k)
T:
    Dim s As String, i, r
    For i = -k To k Step 3
        r = i Mod 4
        s = s & r & ";"
    Next
    RemaindersT = s
End Function

' A failing built-in or Mod stops the function with its error.
Function BadCode(w)
    Dim s As String, i
    For i = 1 To Len(w)
        BadCode = s
        s = s & Asc(Left(w, Len(w) - i))
    Next
End Function
Function BadCodeT(w)
T:
    Dim s As String, i
    For i = 1 To Len(w)
        BadCodeT = s
        s = s & Asc(Left(w, Len(w) - i))
    Next
End Function

Function ByZero(k)
    Dim s As String, i
    For i = k To -k Step -1
        ByZero = s
        s = s & 10 Mod i
    Next
End Function
Function ByZeroT(k)
T:
    Dim s As String, i
    For i = k To -k Step -1
        ByZeroT = s
        s = s & 10 Mod i
    Next
End Function
