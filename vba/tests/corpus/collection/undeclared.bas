' Without Option Explicit, an object variable comes into being where it is
' first set, in every procedure.
Sub Main()
    Set c = New Collection
    c.Add "first"
    Out.Log c.Count
    Second
    Third
End Sub

Sub Second()
    Set c = New Collection
    c.Add "a": c.Add "b"
    Out.Log c.Count, c(2)
End Sub

Function Third()
    Set r = Range("B2")
    Set k = New Collection
    k.Add r.Value
    Out.Log k(1), r.Address
End Function
