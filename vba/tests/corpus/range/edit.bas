' Editing: replace, clear, special cells, delete and insert of rows.
Sub Main()
    Out.Log Range("A1:A4").Replace("pear", "quince"), Range("A3").Value
    Out.Log Range("A1:A4").Replace("kiwi", "fig")
    Range("C3").ClearContents
    Out.Log Range("A1:C4").SpecialCells(4).Address
    Range("D2").Formula = "=B2*2"
    Out.Log Range("A1:D4").SpecialCells(-4123).Address
    Out.Log Range("A1:D4").SpecialCells(2).Count
    Range("3:3").Delete
    Out.Log Range("A3").Value, Range("D2").Formula
    Rows("2:2").Insert
    Out.Log Range("A2").Value, Range("A3").Value, Range("D3").Formula
    Range("A1:D5").Clear
    Out.Log Range("A1").Value, Range("A5").Value
    On Error Resume Next
    Set x = Range("A1:D5").SpecialCells(2)
    Out.Log Err.Number, Err.Description
End Sub
