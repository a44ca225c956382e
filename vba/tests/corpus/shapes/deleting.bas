' A loop whose body deletes shapes goes on with those still on the sheet:
' one deleted ahead is not visited, and deleting through the collection
' being walked (which then holds fewer) neither skips one nor stops.
Sub Main()
    Dim c, s, n
    For Each s In Sheet1.Shapes
        n = n + 1
        If n = 1 Then Sheet1.Shapes.Delete "Note"
    Next
    Out.Log n, Sheet1.Shapes.Count
    n = 0
    Set c = Sheet1.Shapes
    For Each s In c
        n = n + 1
        c.Delete 1
    Next
    Out.Log n, c.Count, Sheet1.Shapes.Count
End Sub
