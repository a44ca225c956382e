' An error inside a method's For Each, no handler anywhere: reported.
Sub Main()
    Dim k As New Keeper, c As New Collection
    c.Add k
    Out.Log "before"
    Out.Log k.Divided(c)
    Out.Log "not reached"
End Sub
