' Form controls read and written from a standard module.
Sub Main()
    Dim f
    Set f = Order
    f.Qty.Value = 12
    Out.Log TypeName(f.Qty.Value), f.Qty.Value + 1
    f.Gift.Value = True
    Out.Log f.Gift.Value, TypeName(f.Gift), TypeName(f.OK)
    f.Amount.Value = 50
    Out.Log f.Amount.Position, f.Amount.Max
    f.OK.Left = 36
    f.OK.Caption = "Send"
    Out.Log f.OK.Left, f.OK.Caption, f.Wrap.Caption, f.Controls.Count
    Dim c
    For Each c In f.Controls
        Out.Log "control", c.Name
    Next
    On Error Resume Next
    f.OK.Width = 1E+20
    Out.Log Err.Number, Err.Description
End Sub
