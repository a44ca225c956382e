' What an add-in's set-up meets when it asks for controls the bars cannot make.
Sub Main()
    Dim bar, c
    Set bar = CommandBars(0)
    On Error Resume Next
    Set c = bar.Controls.Add(Type:=2)
    Out.Log Err.Number, Err.Description, IsEmpty(c)
    Err.Clear
    Set c = bar.Controls.Add(Type:=1)
    c.OnAction = "Missing"
    Out.Log c.OnAction, TypeName(bar), TypeName(CommandBars)
End Sub
