' A sheet that Worksheets.Add makes is appended and becomes the active sheet.
Sub Main()
    Dim first, second
    Set first = Worksheets.Add
    Out.Log ActiveSheet.Name = first.Name, first.Index, ActiveSheet.Index
    Set second = Worksheets.Add(After:=Sheets(Sheets.Count))
    Out.Log ActiveSheet.Name = second.Name, second.Index = Sheets.Count, ActiveSheet.Index = Sheets.Count
End Sub
