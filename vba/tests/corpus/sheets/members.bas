' Worksheet members by code name: cells, ranges, lines, evaluation.
Sub Main()
    Out.Log Sheet1.Cells(2, 2).Value, Sheet1.Range("C4").Value
    Out.Log Sheet1.UsedRange.Address, Sheet1.Rows.Address, Sheet1.Columns("B").Address
    Out.Log Sheet1.Range(Sheet1.Cells(2, 2), Sheet1.Cells(4, 3)).Address
    Out.Log Sheet1.Evaluate("SUM(B2:B4)"), Sheet1.Evaluate("B2:C4").Count
    Sheet2.Name = "Totals"
    Out.Log Sheet2.Name, Sheet2.Index
    Sheet2.Visible = False
    Out.Log Sheet2.Visible
    On Error Resume Next
    Sheet1.Visible = False
    Out.Log Err.Description
End Sub
