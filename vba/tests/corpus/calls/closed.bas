Type Pair
    a As Long
    b As Long
End Type

Dim pool
Dim counter

' Functions made only of flat pieces (no Dim, no label, no text literal)
' start and empty only the variables they name: each row checks a way a
' body names one (read, written, passed by reference, a loop's counter),
' and that what such a call leaves behind does not reach the next call.
Sub Main()
    pool = 10
    Out.Log ViaRead(5) & " " & ViaReadT(5)
    Out.Log ViaWrite(3) & " " & pool
    Out.Log ViaWriteT(4) & " " & pool
    pool = 1
    Out.Log ViaPass(2) & " " & pool
    pool = 1
    Out.Log ViaPassT(2) & " " & pool
    Out.Log ViaCount(4) & " " & counter
    Out.Log ViaCountT(5) & " " & counter
    Out.Log ViaKeep(3) & " " & ViaBlank(1) & " " & ViaBlankT(1)
    Out.Log ViaKeep(4) & " " & ViaBlankT(1) & " " & ViaBlank(1)
    Out.Log Walk(6) & " " & WalkT(6)
    Out.Log ViaFresh(2) & " " & ViaFresh(3) & " " & ViaFreshT(2) & " " & ViaFreshT(3)
    Out.Log ViaStart(2) & " " & ViaStartT(2)
End Sub

' Flat callers: a flat body calls a flat body through the flat call.
Function ViaRead(n)
    ViaRead = ReadShared(n)
End Function
Function ViaReadT(n)
    ViaReadT = ReadSharedT(n)
End Function
Function ViaWrite(n)
    ViaWrite = WriteShared(n)
End Function
Function ViaWriteT(n)
    ViaWriteT = WriteSharedT(n)
End Function
Function ViaPass(n)
    ViaPass = PassShared(n)
End Function
Function ViaPassT(n)
    ViaPassT = PassSharedT(n)
End Function
Function ViaCount(n)
    ViaCount = CountShared(n)
End Function
Function ViaCountT(n)
    ViaCountT = CountSharedT(n)
End Function
Function ViaKeep(n)
    ViaKeep = Keep(n * 111)
End Function
Function ViaBlank(n)
    ViaBlank = Blank(n)
End Function
Function ViaBlankT(n)
    ViaBlankT = BlankT(n)
End Function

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
    t = Str(s)
    Keep = Len(t)
End Function
Function Blank(n)
    Blank = IsEmpty(u)
End Function
Function BlankT(n)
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

' A Function As a Type returns a value of its own on every call, through
' the flat call as through the tree's.
Function Fresh(n) As Pair
    Fresh.a = Fresh.a + n
End Function
Function Bare() As Pair
End Function
Function ViaFresh(n)
    p = Fresh(n)
    q = Bare()
    r = Bare()
    q.a = 5
    ViaFresh = p.a & q.a & r.a
End Function
Function ViaFreshT(n)
T:
    p = Fresh(n)
    q = Bare()
    r = Bare()
    q.a = 5
    ViaFreshT = p.a & q.a & r.a
End Function

' A slot that starts as a copy of its value: a text result starts as an
' empty text, not Empty.
Function Named(n) As String
End Function
Function ViaStart(n)
    b = Named(n)
    ViaStart = TypeName(b)
End Function
Function ViaStartT(n)
T:
    b = Named(n)
    ViaStartT = TypeName(b)
End Function
