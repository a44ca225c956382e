' Named arguments bind by name, in any order, after positional ones.
Sub Main()
    Foo 1, c:=3
    Foo b:=2, a:=1
    Out.Log Area(h:=2, w:=5), Area(5, h:=3)
    On Error Resume Next
    Foo 1, d:=4
    Out.Log Err.Number
End Sub

Sub Foo(a, Optional b, Optional c)
    Out.Log "a=" & a, "b=" & b, "c=" & c
End Sub

Function Area(w, h)
    Area = w * h
End Function
