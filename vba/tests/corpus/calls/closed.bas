Dim pool
Dim counter

' Functions made only of flat pieces (no Dim, no label, no text literal)
' start and empty only the variables they name: each row checks a way a
' body names one (read, written, passed by reference, a loop's counter),
' and that what such a call leaves behind does not reach the next call.
Sub Main()
    pool = 10
    Out.Log ReadShared(5) & " " & ReadSharedT(5)
    Out.Log WriteShared(3) & " " & pool
    Out.Log WriteSharedT(4) & " " & pool
    pool = 1
    Out.Log PassShared(2) & " " & pool
    pool = 1
    Out.Log PassSharedT(2) & " " & pool
    Out.Log CountShared(4) & " " & counter
    Out.Log CountSharedT(5) & " " & counter
    Out.Log Keep("abc") & " " & Blank() & " " & BlankT()
    Out.Log Keep("abcd") & " " & BlankT() & " " & Blank()
    Out.Log Walk(6) & " " & WalkT(6)
End Sub

Function ReadShared(n)
    ReadShared = n + pool * 2
End Function
Function ReadSharedT(n)
T:
    ReadSharedT = n + pool * 2
End Function

Function WriteShared(n)
    pool = n * 7
    WriteShared = pool + 1
End Function
Function WriteSharedT(n)
T:
    pool = n * 7
    WriteSharedT = pool + 1
End Function

Sub Bump(v, by)
    v = v + by
End Sub

Function PassShared(n)
    Bump pool, n
    Bump pool, n
    PassShared = pool
End Function
Function PassSharedT(n)
T:
    Bump pool, n
    Bump pool, n
    PassSharedT = pool
End Function

Function CountShared(n)
    For counter = 1 To n
        CountShared = CountShared + counter
    Next
End Function
Function CountSharedT(n)
T:
    For counter = 1 To n
        CountSharedT = CountSharedT + counter
    Next
End Function

' A text left in a local of a flat call must be gone before the next call
' at that depth gets the same place for a local of its own.
Function Keep(s)
    t = s
    Keep = Len(t)
End Function
Function Blank()
    Blank = IsEmpty(u)
End Function
Function BlankT()
T:
    BlankT = IsEmpty(u)
End Function

' Recursion through flat calls, each level with its own locals.
Function Walk(n)
    If n < 1 Then
        Walk = 0
    Else
        k = n
        Walk = Walk(n - 1) + k
        Walk = Walk + k - n
    End If
End Function
Function WalkT(n)
T:
    If n < 1 Then
        WalkT = 0
    Else
        k = n
        WalkT = WalkT(n - 1) + k
        WalkT = WalkT + k - n
    End If
End Function
