' A collection handed to an object without Set arrives as the collection,
' through a public variable and through a Property Let.
Sub Main()
    Dim b As Basket, c As New Collection
    Set b = New Basket
    c.Add "a": c.Add "b"
    b.Items = c
    Out.Log b.Items.Count, b.Items.Item(2)
    b.Tags = c
    c.Add "c"
    Out.Log b.Tags.Count, b.Tags.Item(1)
    Set b.Items = New Collection
    Out.Log b.Items.Count, c.Count
End Sub
