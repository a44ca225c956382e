Sub Main()
    Out.Log "start"
    Outer
    Out.Log "never"
End Sub

Sub Outer()
    Inner
End Sub

Sub Inner()
    x = Nope(1)
End Sub
