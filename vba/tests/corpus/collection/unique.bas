' Collecting the distinct names of a column with a keyed Collection.
Function Distinct(r)
    Dim seen As New Collection, c
    On Error Resume Next
    For Each c In r.Cells
        seen.Add c.Value, CStr(c.Value)
    Next
    On Error GoTo 0
    Set Distinct = seen
End Function

Sub Main()
    Range("A5").Value = "Apple"
    Range("A6").Value = "pear"
    Dim names, n, text
    Set names = Distinct(Range("A2:A6"))
    Out.Log names.Count
    For Each n In names
        text = text & n & ";"
    Next
    Out.Log text
    Out.Log names("PEAR"), names(3)
    names.Remove "apple"
    Out.Log names.Count, names(1)
End Sub
