' Cells by row and column: sums, writes in loops, rows and columns of a block.
Sub Main()
    Dim r, c, total
    For r = 2 To 4
        total = total + Cells(r, 2).Value * Cells(r, 3).Value
    Next
    Out.Log total
    For r = 1 To 3
        For c = 1 To 3
            Cells(r + 5, c).Value = r * 10 + c
        Next
    Next
    Out.Log Cells(6, 1).Value, Cells(8, 3).Value, Range("A6:C8").Count
    Out.Log Range("A6:C8").Cells(2, 2).Value
    Cells(9, 1).Formula = "=SUM(A6:C8)"
    Out.Log Cells(9, 1).Value
    Dim cell, n
    For Each cell In Range("A6:C6").Cells
        n = n + cell.Value
    Next
    Out.Log n
End Sub
