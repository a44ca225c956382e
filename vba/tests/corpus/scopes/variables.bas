Public Counter As Long
Const Greeting = "hi"

Sub Main()
    Tick
    Tick
    Out.Log Counter, Greeting
    Remember
    Remember
    Typed
    Typed
    Undeclared
    Undeclared
    Arrays
End Sub

Sub Tick()
    Counter = Counter + 1
End Sub

Sub Remember()
    Static s
    Out.Log s
    s = "x"
End Sub

Sub Typed()
    Dim s As String, n As Long, b As Boolean
    If s = "" Then Out.Log "empty", n, b
    s = "set"
    n = 2.6
    Out.Log n
End Sub

Sub Undeclared()
    Out.Log u
    u = 5
End Sub

Sub Arrays()
    Dim a(3)
    Out.Log LBound0(a)
    a(2) = 7
    ReDim a(5)
    Out.Log a(2)
    ReDim b(3)
    b(1) = 4
    Out.Log b(1)
    ReDim a(2 To 1)
End Sub

Function LBound0(v)
    LBound0 = "array"
End Function
