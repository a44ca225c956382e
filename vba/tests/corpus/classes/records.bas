' A user-defined Type as a record: copies are independent, arrays of records
' grow with ReDim, a record's own array keeps its bounds, and a Function
' returning a record starts every call from a fresh one.
Type Stock
    Name As String
    Qty As Long
    Prices(1 To 2) As Double
End Type

Function Priced(n) As Stock
    If n > 1 Then Priced.Qty = n
    Priced.Prices(1) = Priced.Prices(1) + n
End Function

Sub Main()
    Dim items() As Stock, spare As Stock, r, n
    For r = 2 To 4
        n = r - 2
        ReDim Preserve items(n)
        items(n).Name = Cells(r, 1).Value
        items(n).Qty = Cells(r, 2).Value
        items(n).Prices(1) = Cells(r, 3).Value
        items(n).Prices(2) = Cells(r, 3).Value * 2
    Next
    spare = items(1)
    spare.Qty = 0
    spare.Prices(2) = 0
    Out.Log UBound(items), items(1).Name, items(1).Qty, items(1).Prices(2), spare.Qty, spare.Prices(2)
    Out.Log LBound(items(2).Prices), UBound(items(2).Prices), items(2).Prices(1) + items(2).Prices(2)
    For r = 2 To 1 Step -1
        spare = Priced(r)
        Out.Log spare.Qty, spare.Prices(1)
    Next
End Sub
