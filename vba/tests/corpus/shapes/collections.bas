' The shapes of a sheet by kind, found by name and position, then deleted.
Sub Main()
    Out.Log Sheet1.Shapes.Count, Sheet1.Pictures.Count, Sheet1.DropDowns.Count, Sheet1.ListBoxes.Count
    Out.Log TypeName(Sheet1.Shapes("logo")), Sheet1.Shapes(2) Is Sheet1.Pick
    For Each s In Sheet1.Shapes
        n = n + 1
    Next
    Out.Log n
    Sheet1.Pictures.Delete
    Out.Log Sheet1.Shapes.Count, Sheet1.Pictures.Count
    Sheet1.Shapes.Delete "go"
    Out.Log Sheet1.Shapes.Count
    On Error Resume Next
    Sheet1.Shapes.Delete 7
    Out.Log Err.Description
End Sub
