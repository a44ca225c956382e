Enum Colors
    Red = 1
    Blue = Red + 1
End Enum

Sub Main()
    Out.Log Red, Blue
    Dim c As New Collection
    Set d = New Collection
    Out.Log TypeOfObject(c), TypeOfObject(d)
End Sub

Function TypeOfObject(o)
    TypeOfObject = o Is Nothing
End Function
