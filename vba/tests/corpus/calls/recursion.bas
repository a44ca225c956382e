Sub Main()
    R
    Out.Log "after"
End Sub

Sub R()
    R
End Sub
