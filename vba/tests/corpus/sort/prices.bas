' A price list sorted by the sheet's Sort object: dearest first, then by name.
Sub Main()
    Dim s, r
    Set s = ActiveSheet.Sort
    Out.Log s.Header, s.MatchCase, s.Orientation, s.SortMethod, s.Rng.Address
    s.SortFields.Clear
    s.SortFields.Add Key:=Range("C1"), Order:=2
    s.SetRange Range("A1:C4")
    s.Header = 1
    s.Apply
    For r = 1 To 4
        Out.Log Cells(r, 1).Value, Cells(r, 3).Value
    Next
    s.SortFields.Clear
    s.SortFields.Add Key:=Range("A1")
    s.Apply
    Out.Log Range("A2").Value, Range("A3").Value, Range("A4").Value
End Sub
