' The book through ThisWorkbook and Workbooks: names, sheets, saved state.
Sub Main()
    Dim b, s, n
    Set b = Workbooks(0)
    Out.Log b.Name, TypeName(b), b.Sheets.Count, b.Worksheets(2).Name
    For Each b In Workbooks
        n = n + 1
    Next
    Out.Log n
    For Each s In ThisWorkbook.Sheets
        Out.Log s.Index, s.Name
    Next
    ThisWorkbook.Sheets(1).Range("D1").Value = 1
    Out.Log ThisWorkbook.Saved
    ThisWorkbook.Saved = True
    Out.Log ThisWorkbook.Saved
    On Error Resume Next
    Set s = ThisWorkbook.Sheets("Missing")
    Out.Log Err.Description
End Sub
