' List and combo boxes filled from VBA and from the sheet's cells.
Sub Main()
    Dim l, r
    Set l = Picker.Fruit
    For r = 2 To 4
        l.AddItem Sheet1.Cells(r, 1).Value
    Next
    Out.Log l.ListCount, l.List(2).Value, l.ListIndex
    l.Text = "PEAR"
    Out.Log l.ListIndex, l.Value, l.Selected(1).Value
    l.List = Array("x", "y")
    Out.Log l.ListCount, l.Value
    Picker.Size.List = Array("S", "M", "L")
    Picker.Size.Text = "m"
    Picker.Size.Text = "XL"
    Out.Log Picker.Size.ListIndex, Picker.Size.Value, TypeName(Picker.Size), TypeName(l)
    On Error Resume Next
    l.AddItem "z", 9
    Out.Log Err.Description
End Sub
