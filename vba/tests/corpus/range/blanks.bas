' The used range of a sheet without cells, and blank cells found in a range
' that reaches past the cells ever written.
Sub Main()
    Dim r
    Out.Log Worksheets("Data").UsedRange.Address, Worksheets("Data").UsedRange.Count
    Range("B3").ClearContents
    Set r = Range("A1:D5").SpecialCells(xlCellTypeBlanks)
    Out.Log r.Address, r.Count
    Set r = Worksheets("Data").Range("B2:C3").SpecialCells(xlCellTypeBlanks)
    Out.Log r.Address, r.Count
    Set r = Range("A1:C4").SpecialCells(xlCellTypeConstants)
    Out.Log r.Address, r.Count
    Set r = Range("D1:E10").SpecialCells(xlCellTypeBlanks)
    Out.Log r.Address, r.Count
End Sub
