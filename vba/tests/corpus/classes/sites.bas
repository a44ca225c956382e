' Methods called from procedures without handlers of their own, their
' values taken into variables, as operands and as bounds: each site runs
' twice, the second time through the site the first cleared. A variable
' written through ByRef, a ByVal copy, members of the instance, a Static
' local, arguments surplus or left to their default, a property, a member
' variable, an object that is no class instance, an instance the argument
' replaces in the variable, an instance let go during its own call, an
' array element (the array free again after the call), a Range result read as its value, a result of a
' user-defined Type, and errors inside a method.
Public Type Spot
    x As Long
End Type

Public Held As Probe

Function Written(k, v)
    Dim i, r
    For i = 1 To 2
        r = k.Twice(v)
        Written = Written & r & " " & v & "; "
    Next
End Function

Function Copied(k, v)
    Dim a, b, i, r, s
    For i = 1 To 2
        a = v: b = 0
        k.Kept a, b
        r = k.Doubled(a)
        s = k.Plus(a)
        Copied = Copied & r & " " & a & " " & b & " " & s & " " & a & "; "
    Next
End Function

Function Bumped(p)
    Dim i, r, s, t, u
    For i = 1 To 2
        r = p.Bump(2) + p.Bump(3)
        s = p.Bump
        t = p.Twice(1, 2)
        u = p.Counted
        Bumped = Bumped & r & " " & s & " " & t & " " & u & "; "
    Next
End Function

Function Others(t, c)
    Dim i, r, s, u
    For i = 1 To 2
        r = t.Total
        s = t.k + c.Count
        u = c.Item(1).Twice(2)
        Others = Others & r & " " & s & " " & u & "; "
    Next
End Function

Function Swapped(p, k)
    Dim r
    r = p.Echo(Replaced(p, k))
    Swapped = r & " " & (p Is k)
End Function

Function Replaced(p, k)
    Set p = k
    Replaced = 40
End Function

Function LetGoOf()
    Dim r
    r = Held.LetGo
    LetGoOf = r
End Function

Function Element(k)
    Dim a(2), i, r, v
    For i = 1 To 2
        a(1) = 5
        r = k.Twice(a(1))
        Element = Element & r & " " & a(1) & "; "
    Next
    ' The array is free again once the calls are over.
    k.Grow a, v
    Element = Element & UBound(a) & " " & v
End Function

Function CellOf(k)
    Dim m As Spot, i, r, s
    For i = 1 To 2
        m = k.Made(i)
        r = k.Cell()
        s = k.Cell() + 1
        CellOf = CellOf & r & " " & s & " " & Len(k.Cell()) & " " & m.x & "; "
    Next
End Function

Function Counted(p)
    Dim i, n
    For i = p.Echo(1) To p.Echo(3)
        If p.Echo(i) > 1 Then n = n + p.Echo(i)
    Next
    Counted = n
End Function

Function Divided(p, b)
    Divided = p.Divide(1, b)
End Function

Function Careful(p)
    Careful = p.Careful(2, 0)
    Careful = 1 / 0
End Function

Sub Main()
    Dim k As New Keeper, p As New Probe, t As New Tally, c As New Collection, o, v, i
    v = 3
    Out.Log Written(k, v), v
    Out.Log Copied(k, 5)
    Out.Log Bumped(p)
    t.Total = 4
    c.Add p
    Out.Log Others(t, c)
    For i = 1 To 2
        Set o = p
        Out.Log Swapped(o, k), o Is k
        Set Held = New Probe
        Out.Log LetGoOf(), Held Is Nothing
    Next
    Out.Log Element(k)
    Out.Log CellOf(k)
    Out.Log Counted(p), Counted(p)
    On Error Resume Next
    Out.Log "divided", Divided(p, 0)
    Out.Log Err.Number
    Err.Clear
    Out.Log "divided", Divided(p, 0)
    Out.Log Err.Number
    Err.Clear
    Out.Log Divided(p, 4)
    On Error GoTo 0
    Out.Log Careful(p)
    Out.Log "not reached"
End Sub
