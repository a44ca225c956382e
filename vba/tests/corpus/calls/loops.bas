Dim shared

' Each loop comes twice: as written, and with a label, which keeps the
' label's twin on the general statement walk. Both must give the same.
Sub Main()
    Out.Log Steps(1, 10, 3) & " " & StepsT(1, 10, 3)
    Out.Log Steps(5, 1, -2) & " " & StepsT(5, 1, -2)
    Out.Log Steps(0, 1, 0.25) & " " & StepsT(0, 1, 0.25)
    Out.Log Steps(3, 1, 1) & " " & StepsT(3, 1, 1)
    Out.Log Steps("2", "4", "1") & " " & StepsT("2", "4", "1")
    Out.Log BoundsOnce(3) & " " & BoundsOnceT(3)
    Out.Log Exits(2) & " " & ExitsT(2)
    Out.Log Exits(9) & " " & ExitsT(9)
    Out.Log Nested() & " " & NestedT()
    Out.Log CaseExit() & " " & CaseExitT()
    Out.Log DoExit() & " " & DoExitT()
    Out.Log Shared1() & " " & Shared1T()
    Out.Log Typed() & " " & TypedT()
    Out.Log Moves() & " " & MovesT()
    Out.Log Passed() & " " & PassedT()
    Out.Log ByValue() & " " & ByValueT()
    Out.Log TextCounter() & " " & TextCounterT()
    Out.Log Recount(4) & " " & RecountT(4)
    Out.Log StartsTwice() & " | " & StartsTwiceT()
    Dim r
    On Error Resume Next
    r = Steps(1, "x", 1)
    Out.Log Err.Number & " " & Err.Description
    Err.Clear
    r = StepsT(1, "x", 1)
    Out.Log Err.Number & " " & Err.Description
    Err.Clear
    r = BadCounter()
    Out.Log Err.Number & " " & Err.Description
    Err.Clear
    r = BadCounterT()
    Out.Log Err.Number & " " & Err.Description
End Sub

' The passes and the counter after the loop.
Function Steps(a, b, c)
    Dim i, s
    For i = a To b Step c
        s = s & i & ","
    Next
    Steps = s & "/" & i
End Function
Function StepsT(a, b, c)
T:
    Dim i, s
    For i = a To b Step c
        s = s & i & ","
    Next
    StepsT = s & "/" & i
End Function

' The end is read once, before the first pass.
Function BoundsOnce(n)
    Dim i, m
    m = n
    For i = 1 To m
        m = m + 1
    Next
    BoundsOnce = i & " " & m
End Function
Function BoundsOnceT(n)
T:
    Dim i, m
    m = n
    For i = 1 To m
        m = m + 1
    Next
    BoundsOnceT = i & " " & m
End Function

' Exit For in an If leaves the loop with the counter where it was.
Function Exits(n)
    Dim i, s
    For i = 1 To 5
        s = s + i
        If i = n Then Exit For
        s = s * 2
    Next
    Exits = i & " " & s
End Function
Function ExitsT(n)
T:
    Dim i, s
    For i = 1 To 5
        s = s + i
        If i = n Then Exit For
        s = s * 2
    Next
    ExitsT = i & " " & s
End Function

' An inner Exit For leaves the inner loop only.
Function Nested()
    Dim i, j, s
    For i = 1 To 3
        For j = 1 To 3
            If j > i Then Exit For
            s = s + j * 10 ^ (i - 1)
        Next
    Next
    Nested = s & " " & i & " " & j
End Function
Function NestedT()
T:
    Dim i, j, s
    For i = 1 To 3
        For j = 1 To 3
            If j > i Then Exit For
            s = s + j * 10 ^ (i - 1)
        Next
    Next
    NestedT = s & " " & i & " " & j
End Function

' An Exit For inside a Select Case leaves the loop around it.
Function CaseExit()
    Dim i, s
    For i = 1 To 6
        Select Case i
        Case 4
            Exit For
        Case Else
            s = s + i
        End Select
    Next
    CaseExit = i & " " & s
End Function
Function CaseExitT()
T:
    Dim i, s
    For i = 1 To 6
        Select Case i
        Case 4
            Exit For
        Case Else
            s = s + i
        End Select
    Next
    CaseExitT = i & " " & s
End Function

'' An Exit For inside a Do or a With leaves the For around them.
Function DoExit()
    Dim i, s, k
    For i = 1 To 5
        k = 0
        Do
            k = k + 1
            With Err
                If i * k = 6 Then Exit For
            End With
        Loop While k < 2
        s = s & i
    Next
    DoExit = s & " " & i & " " & k
End Function
Function DoExitT()
T:
    Dim i, s, k
    For i = 1 To 5
        k = 0
        Do
            k = k + 1
            With Err
                If i * k = 6 Then Exit For
            End With
        Loop While k < 2
        s = s & i
    Next
    DoExitT = s & " " & i & " " & k
End Function

' A module variable as the counter.
Function Shared1()
    Dim s
    For shared = 1 To 3
        s = s + shared
    Next
    Shared1 = s & " " & shared
End Function
Function Shared1T()
T:
    Dim s
    For shared = 1 To 3
        s = s + shared
    Next
    Shared1T = s & " " & shared
End Function

' A typed counter counts fractions as they come.
Function Typed()
    Dim i As Integer, s
    For i = 1 To 2 Step 0.5
        s = s & i & ","
    Next
    Typed = s & TypeName(i)
End Function
Function TypedT()
T:
    Dim i As Integer, s
    For i = 1 To 2 Step 0.5
        s = s & i & ","
    Next
    TypedT = s & TypeName(i)
End Function

' The body moves the counter.
Function Moves()
    Dim i, s
    For i = 1 To 10
        s = s & i & ","
        i = i * 2
    Next
    Moves = s & i
End Function
Function MovesT()
T:
    Dim i, s
    For i = 1 To 10
        s = s & i & ","
        i = i * 2
    Next
    MovesT = s & i
End Function

' The counter passed by reference to a function that changes it.
Function Passed()
    Dim i, s
    For i = 1 To 20
        s = s + Twice(i)
    Next
    Passed = s & " " & i
End Function
Function PassedT()
T:
    Dim i, s
    For i = 1 To 20
        s = s + Twice(i)
    Next
    PassedT = s & " " & i
End Function
Function Twice(x)
    x = x * 2
    Twice = x
End Function

' A ByVal parameter takes a copy of the variable given.
Function ByValue()
    Dim i, s
    For i = 1 To 3
        s = s + Keep(i)
    Next
    ByValue = s & " " & i
End Function
Function ByValueT()
T:
    Dim i, s
    For i = 1 To 3
        s = s + Keep(i)
    Next
    ByValueT = s & " " & i
End Function
Function Keep(ByVal x)
    x = x * 100
    Keep = x
End Function

' A counter made text in the body is read as its number.
Function TextCounter()
    Dim i, s
    For i = 1 To 6
        s = s & i & ","
        i = CStr(i + 1)
    Next
    TextCounter = s & TypeName(i)
End Function
Function TextCounterT()
T:
    Dim i, s
    For i = 1 To 6
        s = s & i & ","
        i = CStr(i + 1)
    Next
    TextCounterT = s & TypeName(i)
End Function

' Recursion inside a loop: every call counts with a counter of its own.
Function Recount(n)
    Dim i, s
    s = 1
    For i = 2 To n
        s = s + Recount(i - 1)
    Next
    Recount = s
End Function
Function RecountT(n)
T:
    Dim i, s
    s = 1
    For i = 2 To n
        s = s + RecountT(i - 1)
    Next
    RecountT = s
End Function

' A counter made a text no number reads as stops the loop with an error.
Function BadCounter()
    Dim i
    For i = 1 To 3
        i = "x"
    Next
    BadCounter = "after"
End Function
Function BadCounterT()
T:
    Dim i
    For i = 1 To 3
        i = "x"
    Next
    BadCounterT = "after"
End Function

' Typed locals start from their empty values in every call, and a local
' array from its bounds, however the last call left them.
Function Starts()
    Dim t As String, l As Long, f As Boolean, d As Date, v, arr(2)
    Starts = TypeName(t) & TypeName(l) & TypeName(f) & TypeName(d) & TypeName(v) & arr(1)
    t = "x": l = 5: f = True: d = 1: v = 2: arr(1) = 9
End Function
Function StartsT()
T:
    Dim t As String, l As Long, f As Boolean, d As Date, v, arr(2)
    StartsT = TypeName(t) & TypeName(l) & TypeName(f) & TypeName(d) & TypeName(v) & arr(1)
    t = "x": l = 5: f = True: d = 1: v = 2: arr(1) = 9
End Function

' A text result starts as an empty text, not Empty.
Function TextResult() As String
    TextResult = TypeName(TextResult) & Len(TextResult)
End Function
Function TextResultT() As String
T:
    TextResultT = TypeName(TextResultT) & Len(TextResultT)
End Function


' Calls from a body of each kind, each call's value stored alone.
Function StartsTwice()
    Dim a, b, c, d
    a = Starts()
    b = Starts()
    c = TextResult()
    d = TextResult()
    StartsTwice = a & " " & b & " " & c & " " & d
End Function
Function StartsTwiceT()
T:
    Dim a, b, c, d
    a = StartsT()
    b = StartsT()
    c = TextResultT()
    d = TextResultT()
    StartsTwiceT = a & " " & b & " " & c & " " & d
End Function
