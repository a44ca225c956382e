Sub Main()
    ' Results of calls meet the operator rules whatever they hold.
    Out.Log Txt("2") + 1
    Out.Log Txt("a") + Num(1)
    Out.Log Num(1) + Txt("a")
    Out.Log Txt("2") * Num(3)
    Out.Log Nothing1() + 4
    Out.Log Num(5) - Nothing1()
    Out.Log Num(2) < Txt("a")
    Out.Log Num(5) = Txt("5")
    Out.Log Txt("abc") = Txt("ABC")
    If Num(1) < Num(2) Then Out.Log "less"
    Dim t As String
    t = Num(2) + Num(3)
    Out.Log t & "!"
    Dim i As Integer
    i = Num(2.5) * Num(1)
    Out.Log i
    Out.Log Twice(Txt("4"))
    Out.Log Twice(Num(1) + Txt("x"))
End Sub

Function Num(n)
    Num = n
End Function

Function Txt(s)
    Txt = s
End Function

Function Nothing1()
End Function

Function Twice(v)
    Twice = v + v
End Function
