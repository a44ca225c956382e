' A loop whose body deletes names goes on with those still in the book: the
' one it stands on, and one deleted ahead, which is not visited.
Sub Main()
    Dim nm
    ThisWorkbook.Names.Add "za", "=1"
    ThisWorkbook.Names.Add "zb", "=2"
    ThisWorkbook.Names.Add "zc", "=3"
    For Each nm In ThisWorkbook.Names
        Out.Log nm.Name
        If nm.Name = "za" Then ThisWorkbook.Names("zc").Delete
        nm.Delete
    Next
    On Error Resume Next
    Set nm = ThisWorkbook.Names("zb")
    Out.Log Err.Description
End Sub
