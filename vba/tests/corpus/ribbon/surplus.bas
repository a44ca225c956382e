' Members that change the ribbon take no arguments: given some, they are
' refused before anything is made or removed.
Sub Main()
    Dim t, n
    On Error Resume Next
    Set t = Ribbon.Tabs(1)
    n = Ribbon.Tabs.Count & " " & t.Controls.Count
    Ribbon.Tabs.Add "x"
    Out.Log Err.Description: Err.Clear
    Set g = Ribbon.Tabs.Add(1)
    Out.Log Err.Description: Err.Clear
    t.AddRow "x"
    Out.Log Err.Description: Err.Clear
    t.AddButton 1, 2
    Out.Log Err.Description: Err.Clear
    t.Remove "x"
    Out.Log Err.Description: Err.Clear
    Ribbon.Tabs.Clear 1
    Out.Log Err.Description: Err.Clear
    Out.Log n, Ribbon.Tabs.Count & " " & t.Controls.Count
    ' Without arguments they work as before.
    Set g = t.AddRow
    t.AddButton
    Ribbon.Tabs.Add
    Out.Log Ribbon.Tabs.Count & " " & t.Controls.Count, Err.Number
End Sub
