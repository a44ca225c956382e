' Changes made from VBA run the form's procedures, inside frames too.
Sub Main()
    Order.Courier.Value = True
    Order.Note.Text = "fragile"
    Dim g
    Set g = New Order
    g.Qty.Text = "3"
    Out.Log g.Qty.Text, Order.Qty.Text = ""
End Sub
