' Reading a block into an array, working on it and writing it back.
Sub Main()
    Dim v, i, total
    v = Range("A1:C4").Value
    Out.Log LBound(v, 1), UBound(v, 1), LBound(v, 2), UBound(v, 2)
    For i = 2 To UBound(v, 1)
        total = total + v(i, 2) * v(i, 3)
    Next
    Out.Log total
    Range("E1:G4").Value = v
    Out.Log Range("E2").Value, Range("G4").Value
    Range("D2:D4").Formula = "=B2*C2"
    Out.Log Range("D3").Formula, Range("D3").Value, Range("D4").Text
    Range("H1:J1").Value = Array("x", "y", "z")
    Out.Log Range("H1").Value & Range("I1").Value & Range("J1").Value
    Range("A6").Formula = "=SUM(D2:D4)"
    Out.Log Range("A6").Value
    Range("A7").Value = "=COUNTA(A1:A4)"
    Out.Log Range("A7").Value, Range("A7").Formula
End Sub
