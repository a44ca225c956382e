Dim shared

' Each function comes twice: as written, and with a label, which keeps the
' label's twin on the general statement walk. Both must give the same.
Sub Main()
    Out.Log Add2(1, 2) & " " & Add2T(1, 2)
    Out.Log Add2("x", 1) & " " & Add2T("x", 1)
    Out.Log Add2("2", 3) & " " & Add2T("2", 3)
    Out.Log Add2(Empty, 4) & " " & Add2T(Empty, 4)
    Dim k, j
    k = 1: j = 1
    Out.Log Bump(k) + Bump(k) & " " & BumpT(j) + BumpT(j)
    Out.Log k & " " & j
    Out.Log KeepByVal(k) & " " & KeepByValT(j)
    Out.Log k & " " & j
    Out.Log Half(5) & " " & HalfT(5)
    Out.Log Half(7) & " " & HalfT(7)
    Out.Log Sign(-3) & " " & SignT(-3)
    Out.Log Sign(0) & " " & SignT(0)
    Out.Log Sign(8) & " " & SignT(8)
    Out.Log Pick(1) & " " & PickT(1)
    Out.Log Pick(2) & " " & PickT(2)
    Out.Log Kind(Err) & " " & KindT(Err)
    Out.Log Kind(2.5) & " " & KindT(2.5)
    Out.Log Fresh() & Fresh() & " " & FreshT() & FreshT()
    shared = 0
    Out.Log Gather(2) + Gather(3) & " " & shared
    shared = 0
    Out.Log GatherT(2) + GatherT(3) & " " & shared
    Dim total
    total = 0
    CountDown total, 350
    Out.Log total
    On Error Resume Next
    Out.Log Chain(3) & " " & ChainT(3)
    Out.Log Err.Number
    Err.Clear
    Out.Log Down(1)
    Out.Log Err.Number
    Err.Clear
    On Error GoTo 0
    Out.Log Fib(15)
    Out.Log Handled(0)
End Sub

Function Add2(a, b)
    Add2 = a + b
End Function
Function Add2T(a, b)
T:
    Add2T = a + b
End Function

' ByRef through a variable argument reaches the caller's variable.
Function Bump(x)
    x = x + 1
    Bump = x * 10
End Function
Function BumpT(x)
T:
    x = x + 1
    BumpT = x * 10
End Function

Function KeepByVal(ByVal x)
    x = x + 100
    KeepByVal = x
End Function
Function KeepByValT(ByVal x)
T:
    x = x + 100
    KeepByValT = x
End Function

' The result is an Integer: a half rounds to even.
Function Half(n) As Integer
    Half = n * 0.5
End Function
Function HalfT(n) As Integer
T:
    HalfT = n * 0.5
End Function

Function Sign(n)
    If n < 0 Then
        Sign = -1
        Exit Function
    ElseIf n = 0 Then
        Sign = "zero"
    Else
        Sign = 1
    End If
    Sign = Sign + 0
End Function
Function SignT(n)
T:
    If n < 0 Then
        SignT = -1
        Exit Function
    ElseIf n = 0 Then
        SignT = "zero"
    Else
        SignT = 1
    End If
    SignT = SignT + 0
End Function

' A local that held a number takes a text, then a number again.
Function Pick(n)
    Dim v
    v = n * 2
    If n > 1 Then v = "t" & v
    Pick = v + 1
End Function
Function PickT(n)
T:
    Dim v
    v = n * 2
    If n > 1 Then v = "t" & v
    PickT = v + 1
End Function

' A variable that held a number takes an object.
Function Kind(v)
    Dim w
    w = 1
    w = v
    Kind = TypeName(w)
End Function
Function KindT(v)
T:
    Dim w
    w = 1
    w = v
    KindT = TypeName(w)
End Function

' A typed local starts from its empty value in every call.
Function Fresh()
    Dim c As Long
    c = c + 1
    Fresh = c
End Function
Function FreshT()
T:
    Dim c As Long
    c = c + 1
    FreshT = c
End Function

' A module variable is the same in every call.
Function Gather(n)
    shared = shared + n
    Gather = shared
End Function
Function GatherT(n)
T:
    shared = shared + n
    GatherT = shared
End Function

Sub CountDown(total, n)
    If n > 0 Then
        total = total + 1
        CountDown total, n - 1
    End If
End Sub

' The failure three calls down leaves every level on its way out.
Function Chain(n)
    If n = 0 Then
        Chain = 1 / n
    Else
        Chain = Chain(n - 1) + 1
    End If
End Function
Function ChainT(n)
T:
    If n = 0 Then
        ChainT = 1 / n
    Else
        ChainT = ChainT(n - 1) + 1
    End If
End Function

Function Down(n)
    Down = Down(n + 1) + 1
End Function

Function Fib(n)
    If n < 2 Then
        Fib = n
    Else
        Fib = Fib(n - 1) + Fib(n - 2)
    End If
End Function

' A handler in the caller catches the failure of a callee with none.
Function Handled(d)
    On Error GoTo Failed
    Handled = Chain(d) + 100
    Exit Function
Failed:
    Handled = "caught " & Err.Number
End Function
