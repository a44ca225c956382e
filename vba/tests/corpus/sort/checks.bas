' What a sort set-up meets when it passes the wrong kinds of values.
Sub Main()
    Dim s
    Set s = Sheet1.Sort
    On Error Resume Next
    s.SetRange "A1"
    Out.Log Err.Description: Err.Clear
    s.Rng = "x"
    Out.Log Err.Description: Err.Clear
    s.MatchCase = 1
    Out.Log Err.Description: Err.Clear
    s.SortFields.Add Key:="A1"
    Out.Log Err.Description, s.SortFields.Count: Err.Clear
    s.SortFields.Clear
    s.Apply
    Out.Log Err.Number, Range("A2").Value
End Sub
