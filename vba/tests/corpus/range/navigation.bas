' Moving around a block: offsets, ends, regions, whole rows and columns.
Sub Main()
    Out.Log Range("A1").End(-4121).Address, Range("A1").End(-4161).Address
    Out.Log Range("B2").CurrentRegion.Address
    Out.Log Range("B2").Offset(1, 1).Address, Range("B2:C3").Offset(-1, 0).Address
    Out.Log Range("B2").EntireRow.Address, Range("B2:C2").EntireColumn.Address
    Out.Log Range("A1:C4").Rows.Count, Range("A1:C4").Columns.Count, Range("A1:C4").Count
    Out.Log Range("A1:C4").Row, Range("A1:C4").Column
    Out.Log Range("B2:C3").Cells(2, 1).Address, Range("B2:C3").Item(4).Address
    Dim c, s
    For Each c In Range("A2:A4")
        s = s & c.Value & ";"
    Next
    Out.Log s
End Sub
