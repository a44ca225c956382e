Sub Main()
    Out.Log Fix(-2.5), Int(-2.5), Fix(2.5), Int(2.5), Fix("3.7"), Int(-0.5)
    Out.Log Abs("5"), Abs(-3), Abs("x"), Sgn(-4), Sgn(0), Sgn("7")
    Out.Log Sqr(16), Sqr(-1) <> Sqr(-1), Exp(0), Log(Exp(2)), Atn(0), Cos(0), Sin(0), Tan(0)
    Out.Log Round2(Atn(1) * 4)
    Dim r As Double, i As Long, ok As Boolean, face As Long
    ok = True
    For i = 1 To 200
        r = Rnd
        If r < 0 Or r >= 1 Then ok = False
        face = Int(Rnd * 6) + 1
        If face < 1 Or face > 6 Then ok = False
    Next
    Out.Log ok
    On Error Resume Next
    r = Fix(1, 2)
    Out.Log Err.Description
    Err.Clear
    r = Int()
    Out.Log Err.Description
End Sub

Function Round2(x As Double) As Double
    Round2 = Int(x * 100 + 0.5) / 100
End Function
