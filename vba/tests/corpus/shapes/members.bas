' A shape's own members: flags, caption, text and value.
Sub Main()
    Sheet1.Note.Caption = "Total " & Sheet1.Range("B2").Value
    Out.Log Sheet1.Note.Text, Sheet1.Note.Caption
    Sheet1.Go.Visible = False
    Out.Log Sheet1.Go.Visible, Sheet1.Go.Enabled, IsEmpty(Sheet1.Go.Value)
    Sheet1.Pick.AddItem "north"
    Sheet1.Pick.AddItem "south"
    Out.Log Sheet1.Pick.Value
    On Error Resume Next
    Sheet1.Go.Enabled = "no"
    Out.Log Err.Description
End Sub
