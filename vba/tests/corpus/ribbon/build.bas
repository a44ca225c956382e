' A tab built from code: a group with a button, a drop button menu and a combo box.
Sub Main()
    Set t = Ribbon.Tabs.Add
    t.Name = "Tools"
    t.Caption = "Tools"
    Set g = t.AddRow
    g.Caption = "Run"
    Set b = g.AddButton
    b.Name = "Start"
    b.Caption = "Start"
    b.OnAction = "Begin"
    Set d = g.AddDropButton
    d.Name = "More"
    Set c = d.Menu.AddCommand
    c.Caption = "Export"
    c.Tag = "export"
    Set x = g.AddComboBox
    x.Name = "Mode"
    x.AddItem "Fast"
    x.AddItem "Safe"
    x.Text = "safe"
    Out.Log Ribbon.Tabs.Count, t.Index, t.Controls.Count, g.Controls.Count
    Out.Log t.Controls("start").Caption, t.Controls("MORE").Menu.Count, t.Controls("mode").Items.CurSel
    Ribbon.ActiveTab = "Tools"
    Out.Log Ribbon.ActiveTab
End Sub
