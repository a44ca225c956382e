' A loop whose body deletes the control it stands on and one before it goes
' on with the next control still in the menu, skipping none.
Sub Main()
    Dim bar, menu, item, r, first
    Set bar = CommandBars("Worksheet Menu Bar")
    Set menu = bar.Controls.Add(Type:=10)
    For r = 1 To 5
        Set item = menu.Controls.Add(Type:=1)
        item.Caption = "c" & r
    Next
    For Each item In menu.Controls
        Out.Log item.Caption
        If first Is Nothing Then Set first = item Else first.Delete: item.Delete
    Next
    Out.Log menu.Controls.Count
    menu.Delete
End Sub
