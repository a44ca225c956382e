' A list turned on its side by the worksheet function: a column of three
' 1-based rows that fills a column of cells, and a column read from cells
' that comes back as a list.
Sub Main()
    Dim t
    t = WorksheetFunction.Transpose(Array("x", "y", "z"))
    Out.Log LBound(t, 1), UBound(t, 1), LBound(t, 2), UBound(t, 2), t(1, 1) & t(2, 1) & t(3, 1)
    Range("D3:D5").Value = WorksheetFunction.Transpose(Array("x", "y", "z"))
    Out.Log Range("D3").Value & Range("D4").Value & Range("D5").Value, IsEmpty(Range("E3").Value)
    t = WorksheetFunction.Transpose(Range("A2:A4").Value)
    Out.Log LBound(t), UBound(t), t(1) & t(2) & t(3)
    Range("A8:C8").Value = t
    Out.Log Range("A8").Value & Range("B8").Value & Range("C8").Value
    t = WorksheetFunction.Transpose(Range("B1:C2").Value)
    Out.Log LBound(t, 1), UBound(t, 1), LBound(t, 2), UBound(t, 2), t(2, 1), t(1, 2)
    Out.Log WorksheetFunction.Sum(Array(1, 2, 3)), WorksheetFunction.Match("y", Array("x", "y", "z"), 0)
End Sub
