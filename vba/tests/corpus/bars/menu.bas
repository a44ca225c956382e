' A macro menu added to the menu bar: one command per product row, each
' running the same macro, which reads the caption of the command it came from.
Dim lastPick As String

Sub Main()
    Dim bar, menu, item, r
    Set bar = CommandBars("Worksheet Menu Bar")
    Set menu = bar.Controls.Add(Type:=10)
    menu.Caption = "Products"
    menu.Tag = "products"
    For r = 2 To 4
        Set item = menu.Controls.Add(Type:=1, Id:=100 + r)
        item.Caption = Cells(r, 1).Value
        item.Tag = "row" & r
        item.OnAction = "Pick"
    Next
    Out.Log menu.Controls.Count, bar.FindControl(Tag:="PRODUCTS").Caption
    Set item = bar.FindControl(Id:=103, Recursive:=True)
    lastPick = item.Caption
    item.Execute
    For Each item In menu.Controls
        If item.Caption = "plum" Then item.Enabled = False
        Out.Log item.Caption, item.Tag, item.Enabled
    Next
    menu.Delete
    Out.Log IsEmpty(bar.FindControl(Tag:="products"))
End Sub

Sub Pick()
    Out.Log "picked " & lastPick
End Sub
